// The built-ins that make up the statements: blocks, assignment, arrays,
// type inquiry, IF, WHILE, REPEAT and FOR.

#include "Script/builtins/Builtins.h"
#include "Script/core/Debugging.h"
#include "Script/core/ForLoop.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/VariantOps.h"

namespace Script {

namespace {

inline TVarExpr& VarArg(const TArgs& args, int i) { return *static_cast<TVarExpr*>(args[i]); }

inline void EvalStatements(const TArgs& args, int first) {
    fw::Variant scratch;
    for (int i = first; i < args.Count(); ++i) {
        debug::Watched(*args[i], [&] { EvalNode(*args[i], scratch); });
        scratch.Clear();
    }
}

inline bool Condition(TExpr& node) {
    fw::Variant value;
    debug::Watched(node, [&] { EvalNode(node, value); });
    return value.Type() == fw::varBoolean ? value.BoolValue() : fw::VarToBool(value);
}

// A watched IF's condition, which the protocol has evaluated, ends here.
inline void EndCondition() noexcept {
    if (debug::TWatchedRun* run = debug::tWatchedRun) [[unlikely]]
        run->EndCondition();
}

inline void Body(TExpr& node) {
    fw::Variant scratch;
    debug::Watched(node, [&] { node.Eval(scratch); });
}

}  // namespace

void TBeginFunc::Evaluate(const TArgs& args, fw::Variant&) { EvalStatements(args, 0); }

void TSetFunc::Evaluate(const TArgs& args, fw::Variant&) {
    TVarExpr& target = VarArg(args, 0);
    if (target.Kind() == TExprKind::Var)
        target.TVarExpr::SetValue(args.Value(1));  // a plain variable: no virtual call
    else
        target.SetValue(args.Value(1));
}

void TArrayFunc::Evaluate(const TArgs& args, fw::Variant&) {
    const int32_t n = fw::VarToInt(args.Value(1));
    if (n < 0) throw ERTE(FmtLoadStr(rteInvalidArraySize, {n}));
    TVarExpr& target = VarArg(args, 0);
    if (target.GetResType() == (atVar | atVoid)) {
        target.SetValue(fw::VarArrayCreate(0, n - 1, fw::varVariant));
    } else {
        target.Redim(n - 1);
    }
}

void TElementFunc::Evaluate(const TArgs&, fw::Variant&) {}

// The type the protocol found: an element's query has just cached its
// index, and asking again evaluates nothing. The mask keeps the four kind
// bits of a scalar (Boolean 1, Integer 2, Float 4, String 8) and drops VAR,
// which every variable node reports, and ARRAY and VOID, so an array or a
// variable without value gives 0 rather than a flag word.
void TTypeFunc::Evaluate(const TArgs& args, fw::Variant& result) {
    result.SetInt(args[0]->GetResType() & 0x0F);
}

void TIfFunc::Evaluate(const TArgs& args, fw::Variant&) {
    EndCondition();
    if (fw::VarToBool(args.Value(0))) Body(*args[1]);
}

void TIfElseFunc::Evaluate(const TArgs& args, fw::Variant&) {
    EndCondition();
    Body(fw::VarToBool(args.Value(0)) ? *args[1] : *args[2]);
}

void TWhileFunc::Evaluate(const TArgs& args, fw::Variant&) {
    while (Condition(*args[0])) EvalStatements(args, 1);
}

void TRepeatFunc::Evaluate(const TArgs& args, fw::Variant&) {
    do {
        EvalStatements(args, 1);
    } while (!Condition(*args[0]));
}

void TForFunc::Evaluate(const TArgs& args, fw::Variant&) {
    const int32_t s = fw::VarToInt(args.Value(1));
    const int32_t e = fw::VarToInt(args.Value(2));
    const int32_t d = fw::VarToInt(args.Value(3));
    RunForLoop(VarArg(args, 0), s, e, d, [&] { EvalStatements(args, 4); });
}

}  // namespace Script
