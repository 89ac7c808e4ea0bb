/*
 * Builds function descriptors with a parameter list that is never empty, and gives host handlers
 * typed access to the arguments of a call. A host call enters through Evaluate, which wraps the
 * arguments in a TArgList and runs the handler. The typed reads fetch a copy through Value, check
 * its kind and then convert it, raising ERTE on a mismatch.
 */
#include "Script/core/Function.h"

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"

namespace Script {

namespace {

std::vector<TArgType> CheckedParams(std::span<const TArgType> params) {
    std::vector<TArgType> list;
    if (params.empty()) {
        list.push_back(atVoid);
        return list;
    }
    list.reserve(params.size());
    for (TArgType flags : params) {
        if ((flags & atAll) == 0) throw fw::Exception(FmtLoadStr(msgDatatypeMissing, {AT2STR(flags)}));
        list.push_back(flags);
    }
    return list;
}

std::vector<TArgType> NonEmpty(std::vector<TArgType>&& params) {
    if (params.empty()) params.push_back(atVoid);
    return std::move(params);
}

// Index counts from 0 but the message counts from 1, so index 0 is reported as argument 1.
[[noreturn]] void ArgumentKind(int index, TArgType expected, const fw::Variant& value) {
    throw ERTE(FmtLoadStr(rteArgumentKind, {index + 1, AT2STR(expected), AT2STR(VT2AT(value.Type()))}));
}

}  // namespace

// ParamCount reads the member Params, not the moved-from argument, so Params must stay declared
// before it in the class.
TFunction::TFunction(const std::string& name, TArgType resType, std::vector<TArgType>&& params)
    : Name(fw::AnsiUpperCase(name)),
      ResType(resType),
      Params(NonEmpty(std::move(params))),
      ParamCount(static_cast<int>(Params.size())) {}

TFunction::TFunction(const std::string& name, TArgType resType, std::span<const TArgType> params)
    : TFunction(name, resType, CheckedParams(params)) {}

void TArgs::Missing(int index) { throw ERTE(FmtLoadStr(rteArgumentMissing, {index + 1})); }

void TArgs::NotAValue(int index) {
    throw ERTE(FmtLoadStr(rteArgumentNotAValue, {index + 1}));
}

void TCompFunction::Evaluate(const TArgs& args, fw::Variant& result) { RunHandler(args, result); }

void TCompFunction::Unhandled() const { throw ERTE(FmtLoadStr(rteOnEvalUndefined, {Name})); }

// A by-value argument is a constant node, whose value is read in place.
fw::Variant TArgList::Value(int index) const {
    TExpr* node = args_[index];
    if (node->Kind() == TExprKind::Const) return static_cast<const TConstExpr*>(node)->Value;
    fw::Variant value;
    // A VAR or FUNC argument is evaluated on each read, so reading a FUNC argument twice evaluates
    // its call node twice.
    node->Eval(value);
    return value;
}

// Int comes here for whatever its inline path did not take, including an index out of range, which
// Value rejects.
int32_t TArgList::OtherInt(int index) const {
    fw::Variant v = Value(index);
    if (VT2AT(v.Type()) != atInteger) ArgumentKind(index, atInteger, v);
    return fw::VarToInt(v);
}

double TArgList::Float(int index) const {
    fw::Variant v = Value(index);
    if ((VT2AT(v.Type()) & atMult) == 0) ArgumentKind(index, atFloat, v);
    return fw::VarToReal(v);
}

std::string TArgList::String(int index) const {
    fw::Variant v = Value(index);
    if (VT2AT(v.Type()) != atString) ArgumentKind(index, atString, v);
    return fw::VarToLStr(v);
}

bool TArgList::Bool(int index) const {
    fw::Variant v = Value(index);
    if (VT2AT(v.Type()) != atBoolean) ArgumentKind(index, atBoolean, v);
    return v.BoolValue();
}

void TArgList::SetVar(int index, const fw::Variant& value) const {
    TExpr* node = args_[index];
    // This check must precede the cast: a by-value argument is a constant node, not a TVarExpr.
    if (!node->IsVarNode()) throw ERTE(FmtLoadStr(rteArgumentNotAVariable, {index + 1}));
    static_cast<TVarExpr*>(node)->SetValue(value);
}

}  // namespace Script

