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
[[gnu::noinline]] void SetElementPlan(TFuncExpr& node, Variant& result) {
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
[[gnu::noinline]] void SetVarPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TSlot<RunsCode(V)> slot;
        const Variant& value = Operand<V, atAll>(InlineArg(node, 1), *node.Function, 2, slot);
        result.Clear();
        static_cast<TVarExpr*>(InlineArg(node, 0))->TVarExpr::SetValue(value);
        AfterCall();
    });
}

// SET(variable, operator call): the operator evaluated within SET's evaluator.
// Where the operator and SET both complete quietly and the operator's value
// is of the variable's kind, nothing can fail: the value is stored and both
// calls are counted, without a guard.
template <class Op, TShape A, TShape B>
struct TSetOperatorPlan {
    using TOperator = TBinaryPlan<Op, A, B>;
    [[gnu::noinline, SCRIPT_FLATTEN]] static void Guarded(TFuncExpr& node, Variant& result) {
        GuardedAt(node.Position, [&] {
            Variant value;
            Fused<Op, A, B>(*static_cast<TFuncExpr*>(InlineArg(node, 1)), value);
            Store(node, value, result);
        });
    }
    static void Store(TFuncExpr& node, const Variant& value, Variant& result) {
        result.Clear();
        static_cast<TVarExpr*>(InlineArg(node, 0))->TVarExpr::SetValue(value);
        AfterCall();
    }
    // SET's part where the operator has taken its operands.
    [[gnu::noinline]] static void Finish(TFuncExpr& node, const Variant& a, const Variant& b, Variant& result) {
        Variant value;
        TOperator::Finish(*static_cast<TFuncExpr*>(InlineArg(node, 1)), a, b, value);
        GuardedAt(node.Position, [&] { Store(node, value, result); });
    }
    // The same for a left operand carried as a scalar.
    [[gnu::noinline]] static void FinishTaken(TFuncExpr& node, TScalar a, const Variant& b, Variant& result) {
        Finish(node, a.ToVariant(), b, result);
    }
    // SET where the operator's left operand is a call taken the general way,
    // out of line: the calls that come quietly then need no frame.
    [[gnu::noinline]] static void LeftCall(TFuncExpr& node, Variant& result) {
        static_assert(A == TShape::Call && B != TShape::Call);
        auto& call = *static_cast<TFuncExpr*>(InlineArg(node, 1));
        Variant a;
        EvalCall(*static_cast<TFuncExpr*>(InlineArg(call, 0)), a);
        if (const Variant* b = QuietValue<B>(InlineArg(call, 1)))
            if (StoreQuietly(node, a, *b, result)) [[likely]] {
                KnownInline(a);
                return;
            }
        return FinishRight(node, a, result);
    }
    // The same where the right operand is the call, the left one taken.
    [[gnu::noinline]] static void RightCall(TFuncExpr& node, TScalar a, Variant& result) {
        static_assert(A != TShape::Call && B == TShape::Call);
        auto& call = *static_cast<TFuncExpr*>(InlineArg(node, 1));
        Variant b;
        EvalCall(*static_cast<TFuncExpr*>(InlineArg(call, 1)), b);
        if (StoreQuietly(node, a, b, result)) [[likely]] {
            KnownInline(b);
            return;
        }
        return FinishTaken(node, a, b, result);
    }
    // SET's part where the operator has taken its left operand.
    [[gnu::noinline]] static void FinishRight(TFuncExpr& node, const Variant& a, Variant& result) {
        Variant value;
        TOperator::FinishRight(*static_cast<TFuncExpr*>(InlineArg(node, 1)), a, value);
        GuardedAt(node.Position, [&] { Store(node, value, result); });
    }
    // The operator's fast path and SET's store, where both calls complete
    // quietly and the value is of the variable's kind: false, with nothing
    // done, otherwise.
    [[SCRIPT_ALWAYS_INLINE]] static bool StoreQuietly(TFuncExpr& node, const auto& a, const auto& b,
                                                    Variant& result, int32_t steps = 2) {
        // SET's value is empty; the caller's slot mostly is already.
        if (!result.IsEmpty()) return false;
        const int32_t left = QuietCountdown(steps);
        if (!left) return false;
        TScalar value;
        if (!Op::Fast(a, b, value)) return false;
        Variant& current = static_cast<TVarExpr*>(InlineArg(node, 0))->Variable->Value;
        if (current.Type() != value.Type()) return false;
        // Of the value's kind, which sits inline, the variable does too.
        value.Put(current);
        SetCountdown(left);
        return true;
    }
    static void Run(TFuncExpr& node, Variant& result) {
        if constexpr (A != TShape::Call && B != TShape::Call) {
            if (RunQuietly(node, result)) [[likely]]
                return;
            return Guarded(node, result);
        } else {
            auto& call = *static_cast<TFuncExpr*>(InlineArg(node, 1));
            if (TPlanAccess::Get(call) != &TOperator::Run) [[unlikely]]
                return Guarded(node, result);
            if constexpr (B != TShape::Call) {
                // The left operand's call guards itself; the right one is
                // taken after it, as the protocol takes it.
                // A call that comes quietly completes with the operator
                // and SET.
                auto& left = *static_cast<TFuncExpr*>(InlineArg(call, 0));
                TScalar leaf;
                if (QuietLeafCall(left, leaf))
                    if (const Variant* b = QuietValue<B>(InlineArg(call, 1)))
                        if (StoreQuietly(node, leaf, *b, result, 3)) [[likely]]
                            return;
                return LeftCall(node, result);
            } else if constexpr (A == TShape::Call) {
                Variant a, b;
                TakeBothCalls(call, a, b);
                if (StoreQuietly(node, a, b, result)) [[likely]] {
                    KnownInline(a);
                    KnownInline(b);
                    return;
                }
                return Finish(node, a, b, result);
            } else {
                // The left operand's copy is carried in registers across the
                // right one's call, not through memory.
                TScalar a;
                if (!TakeLeft<A, Op::kParam>(InlineArg(call, 0), a)) return Guarded(node, result);
                // A call that comes quietly completes with the operator and SET.
                auto& right = *static_cast<TFuncExpr*>(InlineArg(call, 1));
                TScalar leaf;
                if (QuietLeafCall(right, leaf) && StoreQuietly(node, a, leaf, result, 3)) [[likely]]
                    return;
                return RightCall(node, a, result);
            }
        }
    }
    // SET's whole work where neither operand is a call, the operator's
    // evaluator is the one fused here, its operands come quietly and
    // StoreQuietly stores: false, with nothing done, otherwise.
    [[SCRIPT_ALWAYS_INLINE]] static bool RunQuietly(TFuncExpr& node, Variant& result) {
        static_assert(A != TShape::Call && B != TShape::Call);
        auto& call = *static_cast<TFuncExpr*>(InlineArg(node, 1));
        if (TPlanAccess::Get(call) != &TOperator::Run) [[unlikely]]
            return false;
        const Variant* a = QuietValue<A>(InlineArg(call, 0));
        const Variant* b = QuietValue<B>(InlineArg(call, 1));
        return a && b && StoreQuietly(node, *a, *b, result);
    }
};

// SET(S, S op X), with X a constant or a variable: the variable is the
// operator's left operand too, so its value is read once, and the kind the
// operator keeps is the one the store asks for. Where both calls complete
// quietly and the value is of the variable's kind, it is stored over in
// place, both calls counted: false, with nothing done, otherwise.
template <class Op, TShape X>
[[SCRIPT_ALWAYS_INLINE]] inline bool UpdateQuietly(TFuncExpr& node, Variant& result) {
    auto& call = *static_cast<TFuncExpr*>(InlineArg(node, 1));
    if (TPlanAccess::Get(call) != &TBinaryPlan<Op, TShape::Var, X>::Run) [[unlikely]]
        return false;
    // The nodes are as the evaluator was chosen for while the left
    // operand's node names the variable still.
    TVariable* variable = static_cast<TVarExpr*>(InlineArg(node, 0))->Variable;
    if (static_cast<TVarExpr*>(InlineArg(call, 0))->Variable != variable || !result.IsEmpty()) return false;
    const int32_t left = QuietCountdown(2);
    if (!left) return false;
    Variant& current = variable->Value;
    TScalar value;
    if (!Op::Fast(current, *QuietValue<X>(InlineArg(call, 1)), value) || value.Type() != current.Type())
        return false;
    value.Put(current);
    SetCountdown(left);
    return true;
}

template <class Op, TShape X>
struct TSetUpdatePlan {
    static void Run(TFuncExpr& node, Variant& result) {
        if (UpdateQuietly<Op, X>(node, result)) [[likely]]
            return;
        TSetOperatorPlan<Op, TShape::Var, X>::Guarded(node, result);
    }
};
// The evaluator of SET(S, S op B) for the operator's shapes.
template <class Op, TShape A, TShape B>
using TSetUpdateOrOperatorPlan =
    std::conditional_t<A == TShape::Var && (B == TShape::Const || B == TShape::Var), TSetUpdatePlan<Op, B>,
                       TSetOperatorPlan<Op, A, B>>;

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
    TSetOperatorPlan<TAddOp, TShape::Var, X>::Run(node, result);
}

// SET's evaluator runs in place where S holds no String, as S mostly holds a
// number.
template <TShape X>
void AppendPlan(TFuncExpr& node, Variant& result) {
    if (static_cast<TVarExpr*>(InlineArg(node, 0))->Variable->Value.Type() == fw::varString)
        return AppendText<X>(node, result);
    if (UpdateQuietly<TAddOp, X>(node, result)) [[likely]]
        return;
    TSetOperatorPlan<TAddOp, TShape::Var, X>::Guarded(node, result);
}

// Whether value is a call on two arguments whose first is target's variable.
bool IsUpdate(const TExpr* target, const TExpr* value) noexcept {
    if (target->Kind() != TExprKind::Var || value->Kind() != TExprKind::Func) return false;
    const auto& call = *static_cast<const TFuncExpr*>(value);
    if (call.Args.size() != 2) return false;
    const TExpr* left = call.Args[0].get();
    return left->Kind() == TExprKind::Var &&
           static_cast<const TVarExpr*>(left)->Variable == static_cast<const TVarExpr*>(target)->Variable;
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

template <template <TShape> class Plan>
TPlan SetFor(TShape value) noexcept {
    switch (value) {
        case TShape::Const: return &Plan<TShape::Const>::Run;
        case TShape::Var: return &Plan<TShape::Var>::Run;
        case TShape::Call: return &Plan<TShape::Call>::Run;
        default: return &Plan<TShape::Other>::Run;
    }
}
// Whether a value of another kind than the place's is stored: rarely, which
// the compiler is told, or it tests for an empty place first.
[[SCRIPT_ALWAYS_INLINE]] inline bool OtherKind(const Variant& current, const Variant& value) noexcept {
#if defined(__GNUC__)
    return __builtin_expect(current.Type() != value.Type(), 0);
#else
    return current.Type() != value.Type();
#endif
}

// SET's store of value into the variable and its completion, in place where
// neither can fail: a value that sits inline, of the variable's kind or into
// an empty variable, and steps that come quietly. False, with nothing done,
// otherwise.
[[SCRIPT_ALWAYS_INLINE]] inline bool StoreInPlace(Variant& current, const Variant& value, Variant& result,
                                                int32_t steps) noexcept {
    // SET's value is empty; the caller's slot mostly is already.
    if (!value.IsInline() || (OtherKind(current, value) && !current.IsEmpty()) || !result.IsEmpty())
        return false;
    const int32_t left = QuietCountdown(steps);
    if (!left) return false;
    current.AssignInline(value);
    SetCountdown(left);
    return true;
}

// SET(variable, value) where the value comes quietly and is stored as the
// kind rule allows, and the call completes quietly: nothing can fail. A
// call's value is taken first, as the protocol takes it; the call guards
// itself, so that only SET's store and completion need SET's guard, and
// none where they cannot fail.
template <TShape V>
struct TSetVarPlan {
    static void Run(TFuncExpr& node, Variant& result) {
        if constexpr (V == TShape::Call) {
            Variant value;
            EvalCall(*static_cast<TFuncExpr*>(InlineArg(node, 1)), value);
            Variant& current = static_cast<TVarExpr*>(InlineArg(node, 0))->Variable->Value;
            if (StoreInPlace(current, value, result, 1)) [[likely]] {
                KnownInline(value);
                return;
            }
            return StoreTaken(node, value, result);
        } else {
            int32_t steps = 1;
            const Variant* value = QuietOperand<V, atAll>(InlineArg(node, 1), steps);
            Variant& current = static_cast<TVarExpr*>(InlineArg(node, 0))->Variable->Value;
            if (value && StoreInPlace(current, *value, result, steps)) [[likely]]
                return;
            SetVarPlan<V>(node, result);
        }
    }
    // SET's store and completion once the call has given the value.
    [[gnu::noinline]] static void StoreTaken(TFuncExpr& node, const Variant& value, Variant& result) {
        GuardedAt(node.Position, [&] {
            result.Clear();
            static_cast<TVarExpr*>(InlineArg(node, 0))->TVarExpr::SetValue(value);
            AfterCall();
        });
    }
};
// SET(element, value) where the index is plain, or a call of + or - that
// comes quietly (its completion counted with SET's), the value comes quietly
// and is stored in place, and the calls complete quietly: nothing can fail.
template <TShape V>
struct TSetElementPlan {
    static void Run(TFuncExpr& node, Variant& result) {
        if constexpr (V != TShape::Call) {
            auto& element = *static_cast<TArrayExpr*>(InlineArg(node, 0));
            const Variant* index = PlainIndex(element);
            if (!index) return AtIndexCall(node, result);
            if (StoreQuietly(node, element, index->IntValue(), result, 1)) [[likely]]
                return;
        }
        SetElementPlan<V>(node, result);
    }
    // The store at an index already taken, which steps calls complete with:
    // false, with nothing done, where it cannot be made in place.
    [[SCRIPT_ALWAYS_INLINE]] static bool StoreQuietly(TFuncExpr& node, TArrayExpr& element, int32_t index,
                                                    Variant& result, int32_t steps) noexcept {
        const Variant* value = QuietOperand<V, atAll>(InlineArg(node, 1), steps);
        if (!value || element.CachedIndex != -1) return false;
        Variant* item = UnsharedItem(element.Variable->Value, index);
        return item && StoreInPlace(*item, *value, result, steps);
    }
    // Any other index, out of line, so that a plain one keeps its few values
    // in registers.
    [[gnu::noinline]] static void AtIndexCall(TFuncExpr& node, Variant& result) {
        auto& element = *static_cast<TArrayExpr*>(InlineArg(node, 0));
        TExpr* call = element.Index.get();
        int32_t index;
        if (call->Kind() == TExprKind::Func && QuietIndexCall(*static_cast<TFuncExpr*>(call), index) &&
            StoreQuietly(node, element, index, result, 2)) [[likely]]
            return;
        SetElementPlan<V>(node, result);
    }
};

TPlan SelectSet(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {atVar | atAll, atAll}) || node.Args.size() != 2 ||
        !SettledChecksPass(node, 1, atAll))
        return nullptr;
    if (IsAppend(node.Args[0].get(), node.Args[1].get()))
        return static_cast<const TFuncExpr&>(*node.Args[1]).Args[1]->Kind() == TExprKind::Const
                   ? &AppendPlan<TShape::Const>
                   : &AppendPlan<TShape::Var>;
    if (IsUpdate(node.Args[0].get(), node.Args[1].get()))
        if (TPlan plan = ForArithmetic<TSetUpdateOrOperatorPlan>(node.Args[1].get())) return plan;
    if (ShapeOf(node.Args[0].get()) == TShape::Var)
        if (TPlan plan = ForArithmetic<TSetOperatorPlan>(node.Args[1].get())) return plan;
    const TShape value = OperandShape(node.Args[1].get());
    switch (ShapeOf(node.Args[0].get())) {
        case TShape::Var: return SetFor<TSetVarPlan>(value);
        case TShape::Elem: return SetFor<TSetElementPlan>(value);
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
