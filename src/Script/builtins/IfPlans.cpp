// The tree's evaluators of IF, with or without ELSE: one per shape of the
// condition.

#include "Script/builtins/Plans.h"

namespace Script::plans {

namespace {

constexpr TArgType kBranch = atFunc | atAll;

// The condition taken as the protocol takes it, then the branch, which
// guards itself, then IF's completion.
template <TShape C, bool HasElse>
void IfPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        Variant slot;
        const bool yes = Truth(Operand<C, atBoolean>(Arg(node, 0), *node.Function, 1, slot));
        result.Clear();
        slot.Clear();
        if (yes)
            EvalCall(*static_cast<TFuncExpr*>(Arg(node, 1)), slot);
        else if constexpr (HasElse)
            EvalCall(*static_cast<TFuncExpr*>(Arg(node, 2)), slot);
        AfterCall();
    });
}

template <bool HasElse>
TPlan SelectIf(const TFuncExpr& node) noexcept {
    const bool signature = HasElse ? HasSignature(*node.Function, atVoid, {atBoolean, kBranch, kBranch})
                                   : HasSignature(*node.Function, atVoid, {atBoolean, kBranch});
    if (!signature || node.Args.size() != (HasElse ? 3u : 2u) || !SettledChecksPass(node, 0, atBoolean) ||
        !AllStatements(node, 1, kBranch))
        return nullptr;
    switch (OperandShape(node.Args[0].get())) {
        case TShape::Const: return &IfPlan<TShape::Const, HasElse>;
        case TShape::Var: return &IfPlan<TShape::Var, HasElse>;
        case TShape::Call: return &IfPlan<TShape::Call, HasElse>;
        default: return &IfPlan<TShape::Other, HasElse>;
    }
}

}  // namespace

}  // namespace Script::plans

namespace Script {

using namespace plans;

TPlan TIfFunc::Plan(const TFuncExpr& node) const { return SelectIf<false>(node); }
TPlan TIfElseFunc::Plan(const TFuncExpr& node) const { return SelectIf<true>(node); }

}  // namespace Script
