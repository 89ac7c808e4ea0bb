#include "Lint.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tscript {

namespace {

// The variables seen: a script has few, and every variable node asks, so a
// small open-addressing set of addresses instead of a general one.
class VariableSet {
public:
    // Adds the variable; false when it was there already (the common case,
    // looked for first).
    bool Insert(const Script::TVariable* variable) {
        if (Contains(variable)) return false;
        if (2 * (count_ + 1) > slots_.size()) Grow();
        size_t i = SlotOf(variable);
        while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = variable;
        ++count_;
        return true;
    }
    bool Contains(const Script::TVariable* variable) const {
        if (slots_.empty()) return false;
        for (size_t i = SlotOf(variable);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == variable) return true;
            if (!slots_[i]) return false;
        }
    }

private:
    size_t SlotOf(const Script::TVariable* variable) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(variable) * 0x9E3779B97F4A7C15ull) >> 32) &
               (slots_.size() - 1);
    }
    void Grow() {
        std::vector<const Script::TVariable*> old(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        old.swap(slots_);
        count_ = 0;
        for (const Script::TVariable* variable : old) {
            if (!variable) continue;
            size_t i = SlotOf(variable);
            while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = variable;
            ++count_;
        }
    }

    std::vector<const Script::TVariable*> slots_;
    size_t count_ = 0;
};

}  // namespace

class UnassignedReads::Walker {
public:
    void Call(const Script::TFuncExpr& call) {
        const std::vector<Script::TArgType>& params = call.Function->Params;
        for (size_t i = 0; i < call.Args.size(); ++i) {
            // An open last parameter stands for every argument from there on.
            const Script::TArgType flags = params[std::min(i, params.size() - 1)];
            Visit(*call.Args[i], (flags & Script::atVar) != 0);
        }
    }

    std::vector<UnassignedRead> Unassigned(const std::vector<std::string>& preset) const {
        std::vector<UnassignedRead> found;
        for (const TRead& read : reads_)
            if (!assigned_.Contains(read.variable) && std::find(preset.begin(), preset.end(), read.name) == preset.end())
                found.push_back({read.name, read.position});
        return found;
    }

private:
    // Inline in the loop over a call's arguments, so that a leaf costs no call.
    [[gnu::always_inline]] void Visit(const Script::TExpr& node, bool passedAsVar) {
        switch (node.Kind()) {
            case Script::TExprKind::Func:
                Call(static_cast<const Script::TFuncExpr&>(node));
                break;
            case Script::TExprKind::Var:
                if (passedAsVar) assigned_.Insert(VariableOf(node));
                else Read(node);
                break;
            case Script::TExprKind::Array: {
                Read(node);
                const auto& element = static_cast<const Script::TArrayExpr&>(node);
                if (element.Index) VisitIndex(*element.Index);
                break;
            }
            default:
                break;
        }
    }

    void VisitIndex(const Script::TExpr& index) { Visit(index, false); }

    // A script has one variable of a name, so the variable stands for its
    // name, and telling them apart costs no hashing of names.
    static const Script::TVariable* VariableOf(const Script::TExpr& node) {
        return static_cast<const Script::TVarExpr&>(node).Variable;
    }

    void Read(const Script::TExpr& node) {
        if (seen_.Insert(VariableOf(node))) reads_.push_back({VariableOf(node), node.Name(), node.Position});
    }

    struct TRead {
        const Script::TVariable* variable;
        const std::string& name;
        int32_t position;
    };
    VariableSet assigned_;
    VariableSet seen_;
    std::vector<TRead> reads_;  // in the order of their first reads
};

UnassignedReads::UnassignedReads(Script::TScript& script) : script_(script), walker_(std::make_unique<Walker>()) {
    // Statement by statement, as the script reads them: a long script's
    // tree is never built whole.
    script_.SetOnStatement([walker = walker_.get()](const Script::TExpr& statement) {
        if (statement.Kind() == Script::TExprKind::Func) walker->Call(static_cast<const Script::TFuncExpr&>(statement));
    });
}

UnassignedReads::~UnassignedReads() { script_.SetOnStatement(nullptr); }

std::vector<UnassignedRead> UnassignedReads::Found(const std::vector<std::string>& preset) const {
    return walker_->Unassigned(preset);
}

}  // namespace tscript
