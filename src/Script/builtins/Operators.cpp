// Comparison, logical and arithmetic operators, INC and DEC. "+", "-" and
// "*" take a 32-bit fast path for two plain Integers, which wraps on
// overflow; everything else goes through the framework's value operations.

#include "Script/builtins/Builtins.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

namespace Script {

namespace {

using fw::TVarCompare;

// Shared by the six comparisons: the operands are ordered once, and relation turns that order into
// the Boolean result.
template <typename Relation>
inline void Compare(const TArgs& args, fw::Variant& result, Relation relation) {
    TVarCompare order;
    try {
        // The operands are fetched inside the try too, so an fw::Exception from fetching them is
        // reported in the same way as one from the comparison.
        order = fw::VarCmp(args.Value(0), args.Value(1));
    } catch (const fw::Exception&) {
        // Replaces the framework's exception with the script's own error; result has not been
        // written at this point.
        throw ERTE(LoadStr(rteIncompatibleTypes));
    }
    result = fw::VarFromBool(relation(order));
}

// Tests the exact type of both values, which must hold before IntValue is read from either. An
// Integer paired with a Double or a Boolean fails it.
inline bool BothIntegers(const fw::Variant& a, const fw::Variant& b) noexcept {
    return a.Type() == fw::varInteger && b.Type() == fw::varInteger;
}

// "+", "-" and "*": two plain Integers wrap in 32 bits without the general
// value operation, which gives the same result.
template <typename IntOp, typename ValueOp>
inline void Arithmetic(const TArgs& args, fw::Variant& result, IntOp intOp, ValueOp valueOp) {
    const fw::Variant& left = args.Value(0);
    const fw::Variant& right = args.Value(1);
    // With intOp adding, 2147483647 + 1 gives -2147483648 here, while 1 + 0.5 takes valueOp.
    if (BothIntegers(left, right))
        result.SetInt(intOp(left.IntValue(), right.IntValue()));
    else
        result = valueOp(left, right);
}

// INC and DEC: the amount is 1 when the call gives only the variable.
template <typename Op>
inline void Step(const TArgs& args, Op op) {
    // The cast is unchecked: the first argument must be a TVarExpr node, since the result is
    // written back through it.
    auto& target = *static_cast<TVarExpr*>(args[0]);
    // The amount is copied before the target is read, so it stays the same whatever the later
    // steps do.
    const fw::Variant amount = args.Count() < 2 ? fw::VarFromInt(1) : args.Value(1);
    fw::Variant value;
    // Read, compute, store: with the variable at 10 and an amount of 3, INC stores 13 and DEC
    // stores 7. If op throws, SetValue is not reached and nothing is stored.
    target.Eval(value);
    target.SetValue(op(value, amount));
}

}  // namespace

void TGreaterFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    Compare(args, result, [](TVarCompare o) { return o == TVarCompare::Greater; });
}
void TLessFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    Compare(args, result, [](TVarCompare o) { return o == TVarCompare::Less; });
}
void TEqualFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    Compare(args, result, [](TVarCompare o) { return o == TVarCompare::Equal; });
}
void TUnEqualFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    // Tests for the absence of Equal, so every other order counts as unequal.
    Compare(args, result, [](TVarCompare o) { return o != TVarCompare::Equal; });
}
void TGreaterEqualFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    // Written as "not Less", so 3 >= 3, which orders as Equal, is true.
    Compare(args, result, [](TVarCompare o) { return o != TVarCompare::Less; });
}
void TLessEqualFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    Compare(args, result, [](TVarCompare o) { return o != TVarCompare::Greater; });
}

void TNotFunc::Evaluate(const TArgs& args, fw::Variant& result) { result = fw::VarNot(args.Value(0)); }
// Both operands are fetched before VarAnd runs, so a false left side does not skip the right one;
// OR and XOR do the same.
void TAndFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarAnd(args.Value(0), args.Value(1));
}
void TOrFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarOr(args.Value(0), args.Value(1));
}
void TXorFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarXor(args.Value(0), args.Value(1));
}

void TNegFunc::Evaluate(const TArgs& args, fw::Variant& result) { result = fw::VarNeg(args.Value(0)); }

// Passes the wrapping and the general form of one operation; the two must stay a matching pair, or
// the result would depend on the operands' types.
void TAddFunc::Evaluate(const TArgs& args, fw::Variant& result) { Arithmetic(args, result, fw::WrapAdd, fw::VarAdd); }
void TSubFunc::Evaluate(const TArgs& args, fw::Variant& result) { Arithmetic(args, result, fw::WrapSub, fw::VarSub); }
void TMulFunc::Evaluate(const TArgs& args, fw::Variant& result) { Arithmetic(args, result, fw::WrapMul, fw::VarMul); }

// There is no Integer shortcut here, because the quotient of two Integers may be a fraction.
void TDivideFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarRDiv(args.Value(0), args.Value(1));
}
// The evaluator's fast path hands over a zero divisor and -2147483648 DIV -1, so VarDiv decides
// both; MOD does likewise with VarMod.
void TDivFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarDiv(args.Value(0), args.Value(1));
}
void TModFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result = fw::VarMod(args.Value(0), args.Value(1));
}

// The result parameter is left untouched: the new value goes into the variable.
void TIncFunc::Evaluate(const TArgs& args, fw::Variant&) { Step(args, fw::VarAdd); }
void TDecFunc::Evaluate(const TArgs& args, fw::Variant&) { Step(args, fw::VarSub); }

}  // namespace Script
