// The tree's evaluators of WHILE and REPEAT, and the choice of their flat
// code where that is on.

#include "Script/builtins/CodeRoles.h"
#include "Script/builtins/Plans.h"

namespace Script::plans {

namespace {

constexpr TArgType kCondition = atFunc | atBoolean;

inline bool Condition(TFuncExpr& node, Variant& scratch) {
    EvalCall(*static_cast<TFuncExpr*>(Arg(node, 0)), scratch);
    return Truth(scratch);
}

// WHILE or REPEAT: the condition a call, which guards itself; its truth and
// the loop's completion under the loop's guard.
template <bool Repeat>
void LoopPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        result.Clear();
        Variant scratch;
        if constexpr (Repeat) {
            do Statements(node, scratch);
            while (!Condition(node, scratch));
        } else {
            while (Condition(node, scratch)) Statements(node, scratch);
        }
        AfterCall();
    });
}

// The tree's own evaluator of the loop, or null where the node keeps the
// protocol.
template <bool Repeat>
TPlan SelectTreeLoop(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {kCondition, kStatements}) || node.Args.empty() ||
        !SettledChecksPass(node, 0, kCondition) || !AllStatements(node, 1, kStatements))
        return nullptr;
    return &LoopPlan<Repeat>;
}

template <bool Repeat>
TPlan SelectLoop(const TFuncExpr& node) noexcept {
    TPlan tree = SelectTreeLoop<Repeat>(node);
    if (tree && FlatCode()) return Repeat ? &RepeatCodePlan : &WhileCodePlan;
    return tree;
}

}  // namespace

}  // namespace Script::plans

namespace Script {

using namespace plans;

TPlan TWhileFunc::Plan(const TFuncExpr& node) const { return SelectLoop<false>(node); }
TPlan TRepeatFunc::Plan(const TFuncExpr& node) const { return SelectLoop<true>(node); }

// The code plans are chosen only where the tree's own would be LoopPlan.
void plans::TreeWhilePlan(TFuncExpr& node, Variant& result) { LoopPlan<false>(node, result); }
void plans::TreeRepeatPlan(TFuncExpr& node, Variant& result) { LoopPlan<true>(node, result); }

}  // namespace Script
