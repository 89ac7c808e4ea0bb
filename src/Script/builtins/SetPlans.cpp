// The evaluators of BEGIN and SET: an element or variable target, an
// operator evaluated within SET, and the append in place.

#include "Script/builtins/Plans.h"

namespace Script {

void plans::BeginPlan(TFuncExpr& node, Variant& result) { RunBegin(node, result); }

namespace {

using namespace plans;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

TPlan SelectBegin(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {kStatements}) || !AllStatements(node, 0, kStatements)) return nullptr;
    return &BeginPlan;
}

// SET(element, value): the index is taken, and cached, before the value, as
// the type query takes it; an inline value over an inline element of its
// kind (or an empty one) of an array no other value shares is stored in
// place, anything else by the element's store.
template <TShape V>
void SetElementPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        auto& element = *static_cast<TArrayExpr*>(InlineArg(node, 0));
        if (const Variant* index = PlainIndex(element))
            element.CachedIndex = index->IntValue();
        else
            element.CacheIndex();
        // An index that did not evaluate is evaluated again by the store,
        // which may change a variable whose value is to be stored.
        constexpr bool kCopy = V == TShape::Var;
        TSlot<kCopy || RunsCode(V)> slot;
        const Variant* value = &Operand<V, atAll>(InlineArg(node, 1), *node.Function, 2, slot);
        const int32_t index = element.CachedIndex;
        if constexpr (kCopy)
            if (index == -1) {
                slot = *value;
                value = &slot;
            }
        result.Clear();
        if (index != -1 && value->IsInline()) [[likely]] {
            Variant* item = UnsharedItem(element.Variable->Value, index);
            if (item && (item->Type() == value->Type() || item->IsEmpty())) [[likely]] {
                *item = *value;
                element.CachedIndex = -1;
                AfterCall();
                return;
            }
        }
        element.TArrayExpr::SetValue(*value);
        AfterCall();
    });
}

// SET(target, value): the target's type query always passes VAR + ALL, and
// so does every value's kind; an element's query evaluates its index.
template <TShape V>
void SetVarPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TSlot<RunsCode(V)> slot;
        const Variant& value = Operand<V, atAll>(InlineArg(node, 1), *node.Function, 2, slot);
        result.Clear();
        static_cast<TVarExpr*>(InlineArg(node, 0))->TVarExpr::SetValue(value);
        AfterCall();
    });
}

// S := S + X, with X a constant or a variable: when S's text is a String no
// other value shares and the host has no work pending at the sum's pump, X is
// appended to S in place, so building a text is linear. The store into S and
// its kind check then have nothing left to do. Everything else, and any time
// another value or the host could still see S's old text, takes SET's
// evaluator, which builds the sum as a new text.
template <TShape X>
[[gnu::noinline]] void AppendText(TFuncExpr& node, Variant& result) {
    auto* target = static_cast<TVarExpr*>(InlineArg(node, 0));
    auto& sum = *static_cast<TFuncExpr*>(InlineArg(node, 1));
    auto* left = static_cast<TVarExpr*>(InlineArg(sum, 0));
    TExpr* right = InlineArg(sum, 1);
    Variant& text = target->Variable->Value;
    const Variant& tail = X == TShape::Const ? static_cast<TConstExpr*>(right)->Value
                                             : static_cast<TVarExpr*>(right)->Variable->Value;
    if (left->Variable == target->Variable && text.IsUnsharedString() && tail.Type() == fw::varString &&
        !fw::Application().MessagesPending()) {
        GuardedAt(sum.Position, [&] {
            const size_t before = text.StringValue().size();
            text.AppendString(tail.StringValue());
            // The sum's call completes here; where its step ends the run,
            // the text is left as the sum had not been stored.
            try {
                CountStep();
            } catch (...) {
                text.MutableString().resize(before);
                throw;
            }
        });
        GuardedAt(node.Position, [&] {
            result.Clear();
            AfterCall();
        });
        return;
    }
    SetVarPlan<TShape::Call>(node, result);
}

// SET's evaluator runs in place where S holds no String, as S mostly holds a
// number.
// SET's evaluator where S holds no String, as S mostly holds a number.
template <TShape X>
void AppendPlan(TFuncExpr& node, Variant& result) {
    if (static_cast<TVarExpr*>(InlineArg(node, 0))->Variable->Value.Type() == fw::varString)
        return AppendText<X>(node, result);
    SetVarPlan<TShape::Call>(node, result);
}

// Whether value is the sum of target's variable and a constant or variable.
bool IsAppend(const TExpr* target, const TExpr* value) noexcept {
    if (target->Kind() != TExprKind::Var || value->Kind() != TExprKind::Func) return false;
    const auto& sum = *static_cast<const TFuncExpr*>(value);
    if (!dynamic_cast<const TAddFunc*>(sum.Function.get()) || !HasSignature(*sum.Function, atAdd, {atAdd, atAdd}) ||
        sum.Args.size() != 2)
        return false;
    const TExpr* left = sum.Args[0].get();
    const TExprKind right = sum.Args[1]->Kind();
    return left->Kind() == TExprKind::Var &&
           static_cast<const TVarExpr*>(left)->Variable == static_cast<const TVarExpr*>(target)->Variable &&
           (right == TExprKind::Const || right == TExprKind::Var);
}

// SET's evaluator for the value's shape, into a variable or an element.
template <bool Element>
TPlan SetFor(TShape value) noexcept {
    switch (value) {
        case TShape::Const: return Element ? &SetElementPlan<TShape::Const> : &SetVarPlan<TShape::Const>;
        case TShape::Var: return Element ? &SetElementPlan<TShape::Var> : &SetVarPlan<TShape::Var>;
        case TShape::Call: return Element ? &SetElementPlan<TShape::Call> : &SetVarPlan<TShape::Call>;
        default: return Element ? &SetElementPlan<TShape::Other> : &SetVarPlan<TShape::Other>;
    }
}

TPlan SelectSet(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {atVar | atAll, atAll}) || node.Args.size() != 2 ||
        !SettledChecksPass(node, 1, atAll))
        return nullptr;
    if (IsAppend(node.Args[0].get(), node.Args[1].get()))
        return static_cast<const TFuncExpr&>(*node.Args[1]).Args[1]->Kind() == TExprKind::Const
                   ? &AppendPlan<TShape::Const>
                   : &AppendPlan<TShape::Var>;
    const TShape value = OperandShape(node.Args[1].get());
    switch (ShapeOf(node.Args[0].get())) {
        case TShape::Var: return SetFor<false>(value);
        case TShape::Elem: return SetFor<true>(value);
        default: return nullptr;
    }
}

}  // namespace

TPlan TBeginFunc::Plan(const TFuncExpr& node) const { return SelectBegin(node); }
TPlan TArrayFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TElementFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTypeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TSetFunc::Plan(const TFuncExpr& node) const { return SelectSet(node); }

}  // namespace Script
