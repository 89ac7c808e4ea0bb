// The built-ins that make up the statements: blocks, assignment, arrays,
// type inquiry, IF, WHILE, REPEAT and FOR.

#include "builtins/Builtins.h"
#include "errors/ScriptExceptions.h"
#include "framework/VariantOps.h"

namespace Script {

namespace {

// The cast is unchecked: the caller must know that argument i is a TVarExpr.
inline TVarExpr& VarArg(const TArgs& args, int i) { return *static_cast<TVarExpr*>(args[i]); }

// Runs the arguments from first onwards as statements, dropping each value before the next one
// runs. Loops pass a first that skips their condition or bounds.
inline void EvalStatements(const TArgs& args, int first) {
    fw::Variant scratch;
    for (int i = first; i < args.Count(); ++i) {
        args[i]->Eval(scratch);
        scratch.Clear();
    }
}

// Evaluates the node anew on each call, as a loop test must; a value that is already boolean skips
// the conversion.
inline bool Condition(TExpr& node) {
    fw::Variant value;
    node.Eval(value);
    return value.Type() == fw::varBoolean ? value.BoolValue() : fw::VarToBool(value);
}

}  // namespace

void TBeginFunc::Evaluate(const TArgs& args, fw::Variant&) { EvalStatements(args, 0); }

void TSetFunc::Evaluate(const TArgs& args, fw::Variant&) { VarArg(args, 0).SetValue(args.Value(1)); }

void TArrayFunc::Evaluate(const TArgs& args, fw::Variant&) {
    const int32_t n = fw::VarToInt(args.Value(1));
    // Raised before the variable is touched, so a bad size leaves it as it was.
    if (n < 0) throw ERTE(fw::Format("Invalid array size %d", {n}));
    TVarExpr& target = VarArg(args, 0);
    // A variable still without a value gets a new array, any other is resized. Bounds start at 0:
    // size 5 gives 0..4.
    if (target.GetResType() == (atVar | atVoid)) {
        target.SetValue(fw::VarArrayCreate(0, n - 1, fw::varVariant));
    } else {
        target.Redim(n - 1);
    }
}

void TElementFunc::Evaluate(const TArgs&, fw::Variant&) {}

void TTypeFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    // Keeps the low four bits of the type and drops the flags above them.
    result.SetInt(args[0]->GetResType() & 0x0F);
}

void TIfFunc::Evaluate(const TArgs& args, fw::Variant&) {
    if (fw::VarToBool(args.Value(0))) {
        fw::Variant scratch;
        args[1]->Eval(scratch);
    }
}

void TIfElseFunc::Evaluate(const TArgs& args, fw::Variant&) {
    fw::Variant scratch;
    if (fw::VarToBool(args.Value(0)))
        args[1]->Eval(scratch);
    else
        args[2]->Eval(scratch);
}

void TWhileFunc::Evaluate(const TArgs& args, fw::Variant&) {
    while (Condition(*args[0])) EvalStatements(args, 1);
}

// The condition is argument 0 although it is tested after the body, which therefore runs at least
// once and stops when the condition turns true.
void TRepeatFunc::Evaluate(const TArgs& args, fw::Variant&) {
    do {
        EvalStatements(args, 1);
    } while (!Condition(*args[0]));
}

void TForFunc::Evaluate(const TArgs& args, fw::Variant&) {
    // Start, end and step are read once, before the control variable is set, so neither that
    // assignment nor the body can change them.
    const int32_t s = fw::VarToInt(args.Value(1));
    const int32_t e = fw::VarToInt(args.Value(2));
    const int32_t d = fw::VarToInt(args.Value(3));
    TVarExpr& control = VarArg(args, 0);
    const fw::Variant start = fw::VarFromInt(s);
    const fw::Variant end = fw::VarFromInt(e);
    const fw::Variant step = fw::VarFromInt(d);
    control.SetValue(start);
    fw::Variant current;
    // The value is read back at every test, so the body may move it; the
    // loop ends once it leaves the closed range between start and end.
    const fw::TVarCompare beforeStart = d > 0 ? fw::TVarCompare::Less : fw::TVarCompare::Greater;
    // A step of 0 counts as downward here.
    const fw::TVarCompare pastEnd = d > 0 ? fw::TVarCompare::Greater : fw::TVarCompare::Less;
    for (;;) {
        control.Eval(current);
        // Ends the loop when the body has moved the variable back beyond the start.
        if (fw::VarCmp(current, start) == beforeStart) break;
        control.Eval(current);
        if (fw::VarCmp(current, end) == pastEnd) break;
        EvalStatements(args, 4);
        // Steps from the value the body left. From 1 to 10 by 3 the body sees 1, 4, 7 and 10, and
        // the variable ends at 13.
        control.Eval(current);
        control.SetValue(fw::VarAdd(current, step));
    }
}

}  // namespace Script
