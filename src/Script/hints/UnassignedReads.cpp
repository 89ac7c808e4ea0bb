#include "Script/hints/Hints.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Script/core/DataItems.h"
#include "Script/core/Expr.h"

namespace Script {

namespace {

// The variables seen: a script has few, and every variable node asks, so a
// small open-addressing set of addresses instead of a general one.
class VariableSet {
public:
    // Adds the variable; false when it was there already (the common case,
    // looked for first).
    bool Insert(const TVariable* variable) {
        if (Contains(variable)) return false;
        if (2 * (count_ + 1) > slots_.size()) Grow();
        size_t i = SlotOf(variable);
        while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = variable;
        ++count_;
        return true;
    }
    bool Contains(const TVariable* variable) const {
        if (slots_.empty()) return false;
        for (size_t i = SlotOf(variable);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == variable) return true;
            if (!slots_[i]) return false;
        }
    }

private:
    size_t SlotOf(const TVariable* variable) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(variable) * 0x9E3779B97F4A7C15ull) >> 32) &
               (slots_.size() - 1);
    }
    void Grow() {
        std::vector<const TVariable*> old(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        old.swap(slots_);
        count_ = 0;
        for (const TVariable* variable : old) {
            if (!variable) continue;
            size_t i = SlotOf(variable);
            while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = variable;
            ++count_;
        }
    }

    std::vector<const TVariable*> slots_;
    size_t count_ = 0;
};

}  // namespace

class TUnassignedReads::TWalker {
public:
    void Call(const TFuncExpr& call) {
        const std::vector<TArgType>& params = call.Function->Params;
        for (size_t i = 0; i < call.Args.size(); ++i) {
            // An open last parameter stands for every argument from there on.
            const TArgType flags = params[std::min(i, params.size() - 1)];
            Visit(*call.Args[i], (flags & atVar) != 0);
        }
    }

    std::vector<TUnassignedRead> Unassigned(const std::vector<std::string>& preset) const {
        std::vector<TUnassignedRead> found;
        for (const TRead& read : reads_)
            if (!assigned_.Contains(read.variable) && std::find(preset.begin(), preset.end(), read.name) == preset.end())
                found.push_back({read.name, read.position});
        return found;
    }

private:
    // Inline in the loop over a call's arguments, so that a leaf costs no call.
    [[gnu::always_inline]] void Visit(const TExpr& node, bool passedAsVar) {
        switch (node.Kind()) {
            case TExprKind::Func:
                Call(static_cast<const TFuncExpr&>(node));
                break;
            case TExprKind::Var:
                if (passedAsVar) assigned_.Insert(VariableOf(node));
                else Read(node);
                break;
            case TExprKind::Array: {
                Read(node);
                const auto& element = static_cast<const TArrayExpr&>(node);
                if (element.Index) VisitIndex(*element.Index);
                break;
            }
            default:
                break;
        }
    }

    void VisitIndex(const TExpr& index) { Visit(index, false); }

    // A script has one variable of a name, so the variable stands for its
    // name, and telling them apart costs no hashing of names.
    static const TVariable* VariableOf(const TExpr& node) {
        return static_cast<const TVarExpr&>(node).Variable;
    }

    void Read(const TExpr& node) {
        if (seen_.Insert(VariableOf(node))) reads_.push_back({VariableOf(node), node.Name(), node.Position});
    }

    struct TRead {
        const TVariable* variable;
        const std::string& name;
        int32_t position;
    };
    VariableSet assigned_;
    VariableSet seen_;
    std::vector<TRead> reads_;  // in the order of their first reads
};

TUnassignedReads::TUnassignedReads(TScript& script) : script_(script), walker_(std::make_unique<TWalker>()) {
    // Statement by statement, as the script reads them: a long script's
    // tree is never built whole.
    script_.SetOnStatement([walker = walker_.get()](const TExpr& statement) {
        if (statement.Kind() == TExprKind::Func) walker->Call(static_cast<const TFuncExpr&>(statement));
    });
}

TUnassignedReads::~TUnassignedReads() { script_.SetOnStatement(nullptr); }

std::vector<TUnassignedRead> TUnassignedReads::Found(const std::vector<std::string>& preset) const {
    return walker_->Unassigned(preset);
}

std::string TUnassignedReads::Warning(const TUnassignedRead& read) {
    return "variable " + read.Name + " is read but never assigned";
}

}  // namespace Script
