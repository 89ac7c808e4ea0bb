// The evaluator of FOR over a variable.

#include "Script/builtins/CodeRoles.h"
#include "Script/builtins/Plans.h"

namespace Script {

namespace {

using namespace plans;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

// Begin: whether the single statement was a BEGIN when the evaluator was
// chosen, which then runs in place while it stays one.
template <bool Begin>
[[SCRIPT_FLATTEN]] void ForPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        // The limits are plain integers fixed before the first pass, so a body that assigns to a
        // variable used as the end, say n in FOR(i, 1, n, 1, ...), does not change how far this
        // loop runs.
        const auto [s, e, d] = TakeForLimits(node);
        result.Clear();
        auto& control = *static_cast<TVarExpr*>(Arg(node, 0));
        Variant scratch;
        // Five arguments mean control, start, end, step and exactly one statement, which needs no
        // inner loop per pass.
        if (node.Args.size() == 5) {
            auto& statement = *static_cast<TFuncExpr*>(Arg(node, 4));
            RunForLoop(control, s, e, d, [&] {
                scratch.Clear();
                if constexpr (Begin)
                    RunStatement(statement, scratch);
                else
                    EvalCall(statement, scratch);
            });
        } else {
            // With four arguments there is no statement from index 4 on, and the loop still
            // counts.
            RunForLoop(control, s, e, d, [&] { Statements(node, scratch, 4); });
        }
        AfterCall();
    });
}

bool SingleBegin(const TFuncExpr& node) noexcept {
    // The size test comes first because Args[4] exists only when it holds.
    return node.Args.size() == 5 &&
           dynamic_cast<const TBeginFunc*>(static_cast<const TFuncExpr&>(*node.Args[4]).Function.get());
}

TPlan SelectFor(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {atVar | atVoid, atInteger, atInteger, atInteger, kStatements}) ||
        node.Args.size() < 4 || ShapeOf(node.Args[0].get()) != TShape::Var)
        return nullptr;
    for (size_t i = 1; i < 4; ++i)
        if (!SettledChecksPass(node, i, atInteger)) return nullptr;
    if (!AllStatements(node, 4, kStatements)) return nullptr;
    // Chosen only after the checks above, since ForCodePlan hands TreeForPlan to the code runner
    // and that evaluator casts the arguments unchecked.
    if (FlatCode()) return &ForCodePlan;
    return SingleBegin(node) ? &ForPlan<true> : &ForPlan<false>;
}

}  // namespace

namespace plans {

// Asks SingleBegin on each run, as choosing ForCodePlan did not record the answer.
void TreeForPlan(TFuncExpr& node, Variant& result) {
    return SingleBegin(node) ? ForPlan<true>(node, result) : ForPlan<false>(node, result);
}

}  // namespace plans

TPlan TForFunc::Plan(const TFuncExpr& node) const { return SelectFor(node); }

}  // namespace Script
