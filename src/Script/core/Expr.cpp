#include "Script/core/Expr.h"

#include <algorithm>

#include "Script/core/Evaluator.h"
#include "Script/core/Function.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"

namespace Script {

TExpr::TExpr(const std::string& name, int32_t pos)
    : Name(fw::AnsiUpperCase(name)), Position(pos) {}

TExpr::TExpr(TExprKind kind, const std::string& name, int32_t pos)
    : Name(fw::AnsiUpperCase(name)), Position(pos), kind_(kind) {}

TConstExpr::TConstExpr(const fw::Variant& value, int32_t pos)
    : TExpr(TExprKind::Const, pos) {
    Value = value;
}

TVarExpr::TVarExpr(TVariable* variable, int32_t pos) : TVarExpr(TExprKind::Var, variable, pos) {}

TVarExpr::TVarExpr(TExprKind kind, TVariable* variable, int32_t pos)
    : TExpr(kind, pos), Variable(variable) {
    if (!Variable) throw fw::Exception(LoadStr(msgNodeNeedsVariable));
    Name = Variable->Name;
}

void TVarExpr::Eval(fw::Variant& result) {
    if (Variable->Value.IsEmpty()) Undefined();
    result = Variable->Value;
}

void TVarExpr::Undefined() const {
    throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {Name}), Position);
}

void TVarExpr::SetOtherKind(const fw::Variant& value) {
    fw::Variant& current = Variable->Value;
    if (!TypeMatch(current, value))
        throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                              {Name, AT2STR(VT2AT(current.Type())), AT2STR(VT2AT(value.Type()))}));
    current = value;
}

void TVarExpr::Redim(int32_t highBound) { fw::VarArrayRedim(Variable->Value, highBound); }

TArrayExpr::TArrayExpr(TVariable* variable, std::unique_ptr<TExpr> index, int32_t pos)
    : TVarExpr(TExprKind::Array, variable, pos), Index(std::move(index)) {
    if (!Index) throw fw::Exception(LoadStr(msgNodeNeedsIndex));
    height_ = Index->Height() + 1;
}

namespace {

// Element index of a value, or none when it holds no array or the index lies
// outside it; raises nothing, unlike VarArrayRef.
const fw::Variant* ElementAt(const fw::Variant& value, int32_t index) noexcept {
    if (!value.IsArray()) return nullptr;
    const auto& array = value.ArrayValue();
    const int64_t offset = int64_t(index) - array.lowBound;
    if (offset < 0 || offset >= static_cast<int64_t>(array.elements.size())) return nullptr;
    return &array.elements[static_cast<size_t>(offset)];
}

}  // namespace

TArgType TArrayExpr::ElementType(int32_t index) const noexcept {
    const fw::Variant* element = ElementAt(Variable->Value, index);
    return element ? VT2AT(element->Type()) | atVar : atVoid;
}

TArgType TArrayExpr::EvalIndexAndType() { return CacheIndex() ? ElementType(CachedIndex) : atVoid; }

bool TArrayExpr::CacheIndex() {
    // A leftover of an earlier query (TYPE asks without an access) never
    // serves: if this index fails, nothing is cached.
    CachedIndex = -1;
    try {
        fw::Variant index;
        EvalNode(*Index, index);
        CachedIndex = fw::VarToInt(index);
    } catch (const ERuntimeAbort&) {
        throw;
    } catch (const ERTEAbort&) {
        throw;
    } catch (const fw::Exception&) {
        // Script errors and conversion errors only: a failed query is no
        // error, the node then reports VOID without VAR.
        return false;
    }
    return true;
}

TArgType TArrayExpr::GetResType() {
    if (CachedIndex != -1) return ElementType(CachedIndex);
    return KnownResType().value_or(atVoid);
}

namespace {

enum class TPeek { Value, Fails, Unknown };

// The value a node yields, where finding it runs no code: a constant's, a
// variable's, or an element's whose index is found so. Fails where that
// evaluation would fail; Unknown where it would call a function.
TPeek PeekValue(const TExpr& node, const fw::Variant*& value) {
    switch (node.Kind()) {
        case TExprKind::Const: value = &static_cast<const TConstExpr&>(node).Value; break;
        case TExprKind::Var: value = &static_cast<const TVarExpr&>(node).Variable->Value; break;
        case TExprKind::Array: {
            const auto& element = static_cast<const TArrayExpr&>(node);
            const fw::Variant* index = nullptr;
            const TPeek peek = PeekValue(*element.Index, index);  // bounded by the parser's nesting limit
            if (peek != TPeek::Value) return peek;
            int32_t i;
            try {
                i = fw::VarToInt(*index);
            } catch (const fw::Exception&) {
                return TPeek::Fails;
            }
            value = ElementAt(element.Variable->Value, i);
            if (!value) return TPeek::Fails;
            break;
        }
        default: return TPeek::Unknown;
    }
    return value->IsEmpty() ? TPeek::Fails : TPeek::Value;
}

}  // namespace

std::optional<TArgType> TArrayExpr::KnownResType() const {
    const fw::Variant* index = nullptr;
    switch (PeekValue(*Index, index)) {
        case TPeek::Unknown: return std::nullopt;
        case TPeek::Fails: return atVoid;
        case TPeek::Value: break;
    }
    try {
        return ElementType(fw::VarToInt(*index));
    } catch (const fw::Exception&) {
        return atVoid;
    }
}

int32_t TArrayExpr::TakeIndex() {
    if (CachedIndex == -1) {
        fw::Variant index;
        Index->Eval(index);
        CachedIndex = fw::VarToInt(index);
    }
    if (Variable->Value.IsEmpty()) throw ERTE(FmtLoadStr(rteVariableUndefined, {Name}));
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
        if (!element.IsEmpty() && !TypeMatch(element, value))
            throw ERTE(FmtLoadStr(rteVariableTypemismatch,
                                  {Name, AT2STR(VT2AT(element.Type())), AT2STR(VT2AT(value.Type()))}));
        fw::VarArrayPut(Variable->Value, value, i);
    });
}

TFuncExpr::TFuncExpr(std::shared_ptr<TFunction> function, int32_t pos)
    : TExpr(TExprKind::Func, function ? function->Name : std::string(), pos),
      Function(function ? std::move(function) : throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {""}), pos)),
      ResType(Function->ResType),
      plan_(&eval::ChoosePlan) {
    Args.nodes_.reserve(2);  // most calls are operators
    ChargeCompile(sizeof(TFuncExpr) + Args.nodes_.capacity() * sizeof(std::unique_ptr<TExpr>) + Name.capacity());
}

TFuncExpr::~TFuncExpr() = default;

void TFuncExpr::AddArg(std::unique_ptr<TExpr> arg) {
    if (!arg) return;
    height_ = std::max(height_, arg->Height() + 1);
    // A leaf takes at most an element node, and its slot in the list; a call
    // node was counted when it was made.
    ChargeCompile(sizeof(TArrayExpr) + sizeof(std::unique_ptr<TExpr>));
    Args.nodes_.push_back(std::move(arg));
    plan_ = &eval::ChoosePlan;
}

}  // namespace Script
