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
        for (const UnassignedRead& read : reads_)
            if (!assigned_.count(read.name) && std::find(preset.begin(), preset.end(), read.name) == preset.end())
                found.push_back(read);
        return found;
    }

private:
    void Arg(const Script::TExpr& node, bool passedAsVar) {
        switch (node.Kind()) {
            case Script::TExprKind::Func:
                Call(static_cast<const Script::TFuncExpr&>(node));
                break;
            case Script::TExprKind::Var:
                if (passedAsVar) assigned_.insert(node.Name);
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

    void Read(const Script::TExpr& node) {
        if (seen_.insert(node.Name).second) reads_.push_back({node.Name, node.Position});
    }

    std::unordered_set<std::string> assigned_;
    std::unordered_set<std::string> seen_;
    std::vector<UnassignedRead> reads_;  // in the order of their first reads
};

}  // namespace

std::vector<UnassignedRead> FindUnassignedReads(const Script::TScript& script,
                                                const std::vector<std::string>& preset) {
    Walker walker;
    if (const Script::TFuncExpr* tree = script.Tree()) walker.Call(*tree);
    return walker.Unassigned(preset);
}

}  // namespace tscript
