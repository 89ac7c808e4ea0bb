/*
 * Evaluates and assigns the leaves of an expression tree: constants, variables and array elements.
 * A variable node points at a TVariable and works on its Value directly, so nodes for the same
 * variable share one value. An array node works out its index in GetResType or at the access
 * itself, and keeps it in CachedIndex until Eval or SetValue has run.
 */
#include "core/Expr.h"

#include "components/ScriptComponent.h"
#include "core/Guard.h"
#include "errors/ScriptExceptions.h"
#include "framework/SysUtils.h"

namespace Script {

TExpr::TExpr(TScript*, const std::string& name, int32_t pos)
    : Name(fw::AnsiUpperCase(name)), Position(pos) {}

TExpr::TExpr(TExprKind kind, const std::string& name, int32_t pos)
    : Name(fw::AnsiUpperCase(name)), Position(pos), kind_(kind) {}

TConstExpr::TConstExpr(TScript*, const fw::Variant& value, int32_t pos)
    : TExpr(TExprKind::Const, pos) {
    Value = value;
}

TVarExpr::TVarExpr(TScript* script, const std::string& name, int32_t pos)
    : TVarExpr(TExprKind::Var, script, name, pos) {}

// The lookup uses the member Name, not the parameter: the base constructor runs first and has
// already folded it to upper case.
TVarExpr::TVarExpr(TExprKind kind, TScript* script, const std::string& name, int32_t pos)
    : TExpr(kind, name, pos), Variable(script->GetVariable(Name)) {
    // The parser never binds a constant's name; a hand-built tree gets the
    // same answer the parser gives for an assignment to a constant.
    if (!Variable) throw ESyntaxError(LoadStr(cpeAssignmentToConstant), pos);
}

TVarExpr::TVarExpr(TVariable* variable, int32_t pos) : TVarExpr(TExprKind::Var, variable, pos) {}

TVarExpr::TVarExpr(TExprKind kind, TVariable* variable, int32_t pos)
    : TExpr(kind, pos), Variable(variable) {
    if (!Variable) throw fw::Exception("A variable node needs a variable");
    // Has to follow the null test, since it reads through the pointer.
    Name = Variable->Name;
}

// The test comes before the copy, so an undefined variable leaves the result unchanged.
void TVarExpr::Eval(fw::Variant& result) {
    if (Variable->Value.IsEmpty()) Undefined();
    result = Variable->Value;
}

void TVarExpr::Undefined() const {
    throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {Name}), Position);
}

// Kinds are compared, not raw type codes: a Smallint may replace an Integer because both fold to
// atInteger, but a Double may not. On a mismatch the old value stays.
void TVarExpr::SetOtherKind(const fw::Variant& value) {
    fw::Variant& current = Variable->Value;
    if (!TypeMatch(current, value))
        throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                              {Name, AT2STR(VT2AT(current.Type())), AT2STR(VT2AT(value.Type()))}));
    current = value;
}

void TVarExpr::Redim(int32_t highBound) { fw::VarArrayRedim(Variable->Value, highBound); }

TArrayExpr::TArrayExpr(TScript* script, const std::string& name, std::unique_ptr<TExpr> index,
                       int32_t pos)
    : TVarExpr(TExprKind::Array, script, name, pos), Index(std::move(index)) {
    if (!Index) throw fw::Exception("An array element node needs an index expression");
    // One more than the index, so an index of height 2 makes this node 3; TFuncExpr::AddArg builds
    // on this in the same way.
    height_ = Index->Height() + 1;
}

TArrayExpr::TArrayExpr(TVariable* variable, std::unique_ptr<TExpr> index, int32_t pos)
    : TVarExpr(TExprKind::Array, variable, pos), Index(std::move(index)) {
    if (!Index) throw fw::Exception("An array element node needs an index expression");
    height_ = Index->Height() + 1;
}

// Evaluates the index for real and keeps it, so that the Eval that follows in TFunction::Eval does
// not run the index expression, and any function it calls, a second time. An element holding an
// Integer reports 0x02 | 0x80 = 0x82 and so passes the type test of both value and VAR parameters.
TArgType TArrayExpr::GetResType() {
    // A failed query is no error: the node then reports VOID without VAR.
    try {
        fw::Variant index;
        Index->Eval(index);
        CachedIndex = fw::VarToInt(index);
        const fw::Variant& element = fw::VarArrayRef(Variable->Value, CachedIndex);
        return VT2AT(element.Type()) | atVar;
    } catch (...) {
        return atVoid;
    }
}

// Gives the index left by GetResType, or evaluates it now when CachedIndex is -1, the mark for
// none.
int32_t TArrayExpr::TakeIndex() {
    if (CachedIndex == -1) {
        fw::Variant index;
        Index->Eval(index);
        CachedIndex = fw::VarToInt(index);
    }
    // Comes before the bound query so that a variable without a value is reported as undefined,
    // not as a bad index.
    if (Variable->Value.IsEmpty()) throw ERTE(FmtLoadStr(rteVariableUndefined, {Name}));
    // The high bound itself is a valid index: with a bound of 9, index 9 passes and 10 is refused.
    if (fw::VarArrayHighBound(Variable->Value, 1) < CachedIndex)
        throw ERTE(FmtLoadStr(rteBadIndex, {Name, CachedIndex}));
    return CachedIndex;
}

namespace {
// Every access leaves no index cached, whatever happened.
struct ResetIndex {
    int32_t& index;
    ~ResetIndex() { index = -1; }
};
}  // namespace

void TArrayExpr::Eval(fw::Variant& result) {
    // Stands outside the guarded body, so the index is dropped on a throw as well, and a later
    // pass through a loop evaluates it afresh.
    ResetIndex reset{CachedIndex};
    GuardedAt(Position, [&] {
        int32_t i = TakeIndex();
        const fw::Variant& element = fw::VarArrayRef(Variable->Value, i);
        if (element.IsEmpty())
            throw ERTE(FmtLoadStr(rteVariableUndefined, {fw::Format("%s[%d]", {Name, i})}));
        result = element;
    });
}

void TArrayExpr::SetValue(const fw::Variant& value) {
    ResetIndex reset{CachedIndex};
    GuardedAt(Position, [&] {
        int32_t i = TakeIndex();
        const fw::Variant& element = fw::VarArrayRef(Variable->Value, i);
        // An empty element takes a value of any kind, and that first value sets the kind for later
        // ones: after 5 is stored, a String is refused.
        if (!element.IsEmpty() && !TypeMatch(element, value))
            throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                                  {Name, AT2STR(VT2AT(element.Type())), AT2STR(VT2AT(value.Type()))}));
        fw::VarArrayPut(Variable->Value, value, i);
    });
}

}  // namespace Script
