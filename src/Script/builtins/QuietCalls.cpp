// Operator calls nested in a comparison's operand, computed in place as
// scalars within the evaluator of the condition that takes them (Plans.h).

#include "Script/builtins/Plans.h"

namespace Script::plans {

namespace {

// An operand as the operators' fast paths take it: a constant's, a
// variable's or an element's value in place, or a nested call's scalar.
template <TShape S>
[[SCRIPT_ALWAYS_INLINE]] inline auto QuietCallTerm(TExpr* node, int32_t& steps, int depth) noexcept {
    if constexpr (S == TShape::Call)
        return depth > 0 ? QuietCallScalar(*static_cast<TFuncExpr*>(node), steps, depth - 1) : TScalar();
    else
        return QuietValueAt<S>(node, steps);
}
[[SCRIPT_ALWAYS_INLINE]] inline bool Came(const TScalar& value) noexcept { return value.Type() != fw::varEmpty; }
[[SCRIPT_ALWAYS_INLINE]] inline bool Came(const Variant* value) noexcept { return value != nullptr; }
[[SCRIPT_ALWAYS_INLINE]] inline const TScalar& Taken(const TScalar& value) noexcept { return value; }
[[SCRIPT_ALWAYS_INLINE]] inline const Variant& Taken(const Variant* value) noexcept { return *value; }

template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline TScalar QuietOperator(TFuncExpr& call, int32_t& steps, int depth) noexcept {
    const auto a = QuietCallTerm<A>(InlineArg(call, 0), steps, depth);
    if (!Came(a)) return TScalar();
    const auto b = QuietCallTerm<B>(InlineArg(call, 1), steps, depth);
    TScalar value;
    if (!Came(b) || !Op::Fast(Taken(a), Taken(b), value)) return TScalar();
    ++steps;
    return value;
}

// The plan tells the operator and confirms the shapes.
template <TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline TScalar QuietOperatorOf(TFuncExpr& call, TPlan plan, int32_t& steps,
                                                      int depth) noexcept {
    if (plan == &TBinaryPlan<TAddOp, A, B>::Run) return QuietOperator<TAddOp, A, B>(call, steps, depth);
    if (plan == &TBinaryPlan<TSubOp, A, B>::Run) return QuietOperator<TSubOp, A, B>(call, steps, depth);
    if (plan == &TBinaryPlan<TMulOp, A, B>::Run) return QuietOperator<TMulOp, A, B>(call, steps, depth);
    if (plan == &TBinaryPlan<TDivideOp, A, B>::Run) return QuietOperator<TDivideOp, A, B>(call, steps, depth);
    if (plan == &TBinaryPlan<TModOp, A, B>::Run) return QuietOperator<TModOp, A, B>(call, steps, depth);
    if (plan == &TBinaryPlan<TDivOp, A, B>::Run) return QuietOperator<TDivOp, A, B>(call, steps, depth);
    return TScalar();
}

}  // namespace

TScalar QuietCallScalar(TFuncExpr& call, int32_t& steps, int depth) noexcept {
    // An operator's evaluator is chosen for two arguments only, which then
    // sit in the list itself. Elements and other nodes are left to the
    // general way.
    if (call.Args.size() != 2) return TScalar();
    const TPlan plan = TPlanAccess::Get(call);
    constexpr auto kCase = [](TExprKind a, TExprKind b) { return static_cast<int>(a) * 8 + static_cast<int>(b); };
    constexpr TShape C = TShape::Const, V = TShape::Var, F = TShape::Call;
    constexpr TExprKind kC = TExprKind::Const, kV = TExprKind::Var, kF = TExprKind::Func;
    switch (kCase(InlineArg(call, 0)->Kind(), InlineArg(call, 1)->Kind())) {
        case kCase(kV, kC): return QuietOperatorOf<V, C>(call, plan, steps, depth);
        case kCase(kV, kV): return QuietOperatorOf<V, V>(call, plan, steps, depth);
        case kCase(kC, kV): return QuietOperatorOf<C, V>(call, plan, steps, depth);
        case kCase(kF, kC): return QuietOperatorOf<F, C>(call, plan, steps, depth);
        case kCase(kF, kV): return QuietOperatorOf<F, V>(call, plan, steps, depth);
        case kCase(kV, kF): return QuietOperatorOf<V, F>(call, plan, steps, depth);
        case kCase(kC, kF): return QuietOperatorOf<C, F>(call, plan, steps, depth);
        case kCase(kF, kF): return QuietOperatorOf<F, F>(call, plan, steps, depth);
        default: return TScalar();
    }
}

}  // namespace Script::plans
