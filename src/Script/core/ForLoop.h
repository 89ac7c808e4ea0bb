#pragma once
// The passes of FOR, shared by its body and its evaluators (the tree's and
// the flat code's): they differ in how they run the statements only.

#include <cstdint>

#include "Script/core/Evaluator.h"
#include "Script/core/Expr.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

namespace Script {

// Runs the passes from start s to end e by step d over the control variable;
// statements() runs the loop's statements once.
template <typename Statements>
void RunForLoop(TVarExpr& control, int32_t s, int32_t e, int32_t d, Statements&& statements) {
    const fw::Variant start = fw::VarFromInt(s);
    const fw::Variant end = fw::VarFromInt(e);
    const fw::Variant step = fw::VarFromInt(d);
    control.SetValue(start);
    fw::Variant scratch;
    // The value is read back at every test, so the body may move it; the
    // loop ends once it leaves the closed range between start and end.
    const fw::TVarCompare beforeStart = d > 0 ? fw::TVarCompare::Less : fw::TVarCompare::Greater;
    const fw::TVarCompare pastEnd = d > 0 ? fw::TVarCompare::Greater : fw::TVarCompare::Less;
    if (control.Kind() == TExprKind::Var) {
        // A plain variable's value is tested in place, without virtual
        // calls, while it holds an Integer: the range as one unsigned
        // comparison, the step add wrapping as the general one does.
        fw::Variant& value = control.Variable->Value;
        const int32_t low = d > 0 ? s : e;
        const uint32_t span = static_cast<uint32_t>(d > 0 ? e : s) - static_cast<uint32_t>(low);
        const bool none = d > 0 ? e < s : s < e;
        // An Integer is defined, so only a value of another kind is read
        // the way that fails for an undefined one.
        for (;;) {
            if (value.Type() != fw::varInteger) {
                control.TVarExpr::Read(scratch);
                break;
            }
            if (none || static_cast<uint32_t>(value.IntValue()) - static_cast<uint32_t>(low) > span) return;
            statements();
            if (value.Type() == fw::varInteger) [[likely]] {
                // An Integer stored over an Integer: what SetValue does, in place.
                value.SetInt(fw::WrapAdd(value.IntValue(), d));
            } else {
                control.TVarExpr::Read(scratch);
                control.TVarExpr::SetValue(fw::VarAdd(value, step));
            }
        }
    }
    // The general values; an element is read afresh for every test, as its
    // index may have effects.
    for (;;) {
        const fw::Variant& value = control.Read(scratch);
        if (fw::VarCmp(value, start) == beforeStart) break;
        if (fw::VarCmp(control.Read(scratch), end) == pastEnd) break;
        statements();
        control.SetValue(fw::VarAdd(control.Read(scratch), step));
    }
}

// FOR(control, start, end, step, statements...) over a variable, as its
// evaluators take it: the limits and the step are taken once, in the
// protocol's order, each copied before a later one's code could change it,
// and converted as the body converts them (a call's value need not be an
// Integer).
inline void TakeForLimit(TFuncExpr& node, size_t i, fw::Variant& slot) {
    using eval::Fetch;
    using eval::TShape;
    TExpr* arg = node.Args[i].get();
    const TFunction& function = *node.Function;
    const int argument = static_cast<int>(i) + 1;
    switch (eval::ShapeOf(arg)) {
        case TShape::Const: slot = Fetch<TShape::Const, atInteger>(arg, function, argument, slot); break;
        case TShape::Var: slot = Fetch<TShape::Var, atInteger>(arg, function, argument, slot); break;
        case TShape::Call: Fetch<TShape::Call, atInteger>(arg, function, argument, slot); break;
        case TShape::Elem: Fetch<TShape::Elem, atInteger>(arg, function, argument, slot); break;
        default: Fetch<TShape::Other, atInteger>(arg, function, argument, slot); break;
    }
}
struct TForLimits {
    int32_t start, end, step;
};
inline TForLimits TakeForLimits(TFuncExpr& node) {
    fw::Variant limits[3];
    for (size_t i = 0; i < 3; ++i) TakeForLimit(node, i + 1, limits[i]);
    auto toInt = [](const fw::Variant& v) { return v.Type() == fw::varInteger ? v.IntValue() : fw::VarToInt(v); };
    return {toInt(limits[0]), toInt(limits[1]), toInt(limits[2])};
}

}  // namespace Script
