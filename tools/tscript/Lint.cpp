#include "Lint.h"

#include <algorithm>
#include <unordered_set>

namespace tscript {

namespace {

class Walker {
public:
    void Call(const Script::TFuncExpr& call) {
        const std::vector<Script::TArgType>& params = call.Function->Params;
        for (size_t i = 0; i < call.Args.size(); ++i) {
            // An open last parameter stands for every argument from there on.
            const Script::TArgType flags = params[std::min(i, params.size() - 1)];
            Arg(*call.Args[i], (flags & Script::atVar) != 0);
        }
    }

    std::vector<UnassignedRead> Unassigned(const std::vector<std::string>& preset) const {
        std::vector<UnassignedRead> found;
        for (const TRead& read : reads_)
            if (!assigned_.count(read.variable) && std::find(preset.begin(), preset.end(), read.name) == preset.end())
                found.push_back({read.name, read.position});
        return found;
    }

private:
    void Arg(const Script::TExpr& node, bool passedAsVar) {
        switch (node.Kind()) {
            case Script::TExprKind::Func:
                Call(static_cast<const Script::TFuncExpr&>(node));
                break;
            case Script::TExprKind::Var:
                if (passedAsVar) assigned_.insert(VariableOf(node));
                else Read(node);
                break;
            case Script::TExprKind::Array: {
                Read(node);
                const auto& element = static_cast<const Script::TArrayExpr&>(node);
                if (element.Index) Arg(*element.Index, false);
                break;
            }
            default:
                break;
        }
    }

    // A script has one variable of a name, so the variable stands for its
    // name, and telling them apart costs no hashing of names.
    static const Script::TVariable* VariableOf(const Script::TExpr& node) {
        return static_cast<const Script::TVarExpr&>(node).Variable;
    }

    void Read(const Script::TExpr& node) {
        if (seen_.insert(VariableOf(node)).second) reads_.push_back({VariableOf(node), node.Name, node.Position});
    }

    struct TRead {
        const Script::TVariable* variable;
        const std::string& name;
        int32_t position;
    };
    std::unordered_set<const Script::TVariable*> assigned_;
    std::unordered_set<const Script::TVariable*> seen_;
    std::vector<TRead> reads_;  // in the order of their first reads
};

}  // namespace

std::vector<UnassignedRead> FindUnassignedReads(const Script::TScript& script,
                                                const std::vector<std::string>& preset) {
    Walker walker;
    if (const Script::TFuncExpr* tree = script.Tree()) walker.Call(*tree);
    return walker.Unassigned(preset);
}

}  // namespace tscript
