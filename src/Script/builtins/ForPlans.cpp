// The evaluator of FOR over a variable.

#include "Script/builtins/Plans.h"

namespace Script {

namespace {

using namespace plans;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

// FOR(control, start, end, step, statements...) over a variable: the limits
// and the step are taken once, in the protocol's order, each copied before
// a later one's code could change it, and converted as the body converts
// them (a call's value need not be an Integer).
void TakeLimit(TFuncExpr& node, size_t i, Variant& slot) {
    TExpr* arg = Arg(node, i);
    const TFunction& function = *node.Function;
    const int argument = static_cast<int>(i) + 1;
    switch (ShapeOf(arg)) {
        case TShape::Const: slot = Fetch<TShape::Const, atInteger>(arg, function, argument, slot); break;
        case TShape::Var: slot = Fetch<TShape::Var, atInteger>(arg, function, argument, slot); break;
        case TShape::Call: Fetch<TShape::Call, atInteger>(arg, function, argument, slot); break;
        case TShape::Elem: Fetch<TShape::Elem, atInteger>(arg, function, argument, slot); break;
        default: Fetch<TShape::Other, atInteger>(arg, function, argument, slot); break;
    }
}

inline int32_t ToInt(const Variant& v) { return v.Type() == fw::varInteger ? v.IntValue() : fw::VarToInt(v); }

// Begin: whether the single statement was a BEGIN when the evaluator was
// chosen, which then runs in place while it stays one.
template <bool Begin>
[[SCRIPT_FLATTEN]] void ForPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        Variant limits[3];
        for (size_t i = 0; i < 3; ++i) TakeLimit(node, i + 1, limits[i]);
        const int32_t s = ToInt(limits[0]), e = ToInt(limits[1]), d = ToInt(limits[2]);
        result.Clear();
        auto& control = *static_cast<TVarExpr*>(Arg(node, 0));
        Variant scratch;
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
            RunForLoop(control, s, e, d, [&] { Statements(node, scratch, 4); });
        }
        AfterCall();
    });
}

TPlan SelectFor(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {atVar | atVoid, atInteger, atInteger, atInteger, kStatements}) ||
        node.Args.size() < 4 || ShapeOf(node.Args[0].get()) != TShape::Var)
        return nullptr;
    for (size_t i = 1; i < 4; ++i)
        if (!SettledChecksPass(node, i, atInteger)) return nullptr;
    if (!AllStatements(node, 4, kStatements)) return nullptr;
    const bool begin = node.Args.size() == 5 && dynamic_cast<const TBeginFunc*>(
                                                     static_cast<const TFuncExpr&>(*node.Args[4]).Function.get());
    return begin ? &ForPlan<true> : &ForPlan<false>;
}

}  // namespace

TPlan TForFunc::Plan(const TFuncExpr& node) const { return SelectFor(node); }

}  // namespace Script
