// The evaluators of calls of the built-ins. Each handles the common kinds of
// values itself and hands every other case to the built-in's own body, so
// results and errors are the body's; what the call protocol checks, it checks
// in the same order with the same messages (core/Evaluator.h).

#include <cmath>
#include <cstdint>
#include <limits>

#include "Script/builtins/Builtins.h"
#include "Script/builtins/ForLoop.h"
#include "Script/core/Evaluator.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

namespace Script {

namespace {

using namespace eval;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

inline TExpr* Arg(TFuncExpr& node, size_t i) noexcept { return node.Args[i].get(); }

// The shapes the operator evaluators are made for; element and other nodes
// share one, which tells them apart at run time.
inline TShape OperandShape(const TExpr* node) noexcept {
    const TShape shape = ShapeOf(node);
    return shape == TShape::Elem ? TShape::Other : shape;
}

template <TShape S, TArgType T, typename Slot>
inline const Variant& Operand(TExpr* node, const TFunction& function, int argument, Slot& slot) {
    if constexpr (S == TShape::Other) {
        if (node->Kind() == TExprKind::Array) return Fetch<TShape::Elem, T>(node, function, argument, slot);
    }
    return Fetch<S, T>(node, function, argument, slot);
}

// ---------------------------------------------------------------------------
// Fast paths of the operators on Integers, Doubles and Booleans. Each answers
// false where the body must decide (other kinds, errors, infinities).

inline bool BothInt(const Variant& a, const Variant& b) noexcept {
    return a.Type() == fw::varInteger && b.Type() == fw::varInteger;
}
inline bool PlainNumber(const Variant& v) noexcept {
    return v.Type() == fw::varInteger || v.Type() == fw::varDouble;
}
inline double AsDouble(const Variant& v) noexcept {
    return v.Type() == fw::varInteger ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

inline bool SetFinite(double d, Variant& result) noexcept {
    if (!std::isfinite(d)) return false;
    result.SetDouble(d);
    return true;
}

template <TArgType Param, TArgType Result>
struct TOpFlags {
    static constexpr TArgType kParam = Param;
    static constexpr TArgType kResult = Result;
};

struct TAddOp : TOpFlags<atAdd, atAdd> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (BothInt(a, b)) {
            r.SetInt(fw::WrapAdd(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) + AsDouble(b), r);
    }
};
struct TSubOp : TOpFlags<atMult, atMult> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (BothInt(a, b)) {
            r.SetInt(fw::WrapSub(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) - AsDouble(b), r);
    }
};
struct TMulOp : TOpFlags<atMult, atMult> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (BothInt(a, b)) {
            r.SetInt(fw::WrapMul(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) * AsDouble(b), r);
    }
};
struct TDivideOp : TOpFlags<atMult, atFloat> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!PlainNumber(a) || !PlainNumber(b)) return false;
        const double divisor = AsDouble(b);
        return divisor != 0.0 && SetFinite(AsDouble(a) / divisor, r);
    }
};
// DIV and MOD leave a zero divisor and the one overflowing quotient to the body.
inline bool PlainDivision(const Variant& a, const Variant& b) noexcept {
    return BothInt(a, b) && b.IntValue() != 0 &&
           !(b.IntValue() == -1 && a.IntValue() == std::numeric_limits<int32_t>::min());
}
struct TDivOp : TOpFlags<atInteger, atInteger> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!PlainDivision(a, b)) return false;
        r.SetInt(a.IntValue() / b.IntValue());
        return true;
    }
};
struct TModOp : TOpFlags<atInteger, atInteger> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!PlainDivision(a, b)) return false;
        r.SetInt(a.IntValue() % b.IntValue());
        return true;
    }
};

// Comparisons order Integers and Doubles here; NaN, Strings and everything
// else go to the body, which also gives their error.
template <typename Relation>
struct TCompareOp : TOpFlags<atAll, atBoolean> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (BothInt(a, b)) {
            r.SetBool(Relation::Holds(a.IntValue(), b.IntValue()));
            return true;
        }
        if (!PlainNumber(a) || !PlainNumber(b)) return false;
        const double x = AsDouble(a), y = AsDouble(b);
        if (std::isnan(x) || std::isnan(y)) return false;
        r.SetBool(Relation::Holds(x, y));
        return true;
    }
};
struct TGreater {
    template <typename T> static bool Holds(T a, T b) noexcept { return a > b; }
};
struct TLess {
    template <typename T> static bool Holds(T a, T b) noexcept { return a < b; }
};
struct TEqual {
    template <typename T> static bool Holds(T a, T b) noexcept { return a == b; }
};
struct TUnEqual {
    template <typename T> static bool Holds(T a, T b) noexcept { return a != b; }
};
struct TGreaterEqual {
    template <typename T> static bool Holds(T a, T b) noexcept { return a >= b; }
};
struct TLessEqual {
    template <typename T> static bool Holds(T a, T b) noexcept { return a <= b; }
};

inline bool BothBool(const Variant& a, const Variant& b) noexcept {
    return a.Type() == fw::varBoolean && b.Type() == fw::varBoolean;
}
struct TAndOp : TOpFlags<atBoolean, atBoolean> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() && b.BoolValue());
        return true;
    }
};
struct TOrOp : TOpFlags<atBoolean, atBoolean> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() || b.BoolValue());
        return true;
    }
};
struct TXorOp : TOpFlags<atBoolean, atBoolean> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, const Variant& b, Variant& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() != b.BoolValue());
        return true;
    }
};

struct TNotOp : TOpFlags<atBoolean, atBoolean> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, Variant& r) noexcept {
        if (a.Type() != fw::varBoolean) return false;
        r.SetBool(!a.BoolValue());
        return true;
    }
};
struct TNegOp : TOpFlags<atMult, atMult> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, Variant& r) noexcept {
        if (a.Type() == fw::varInteger) {
            r.SetInt(fw::WrapNeg(a.IntValue()));
            return true;
        }
        if (a.Type() != fw::varDouble) return false;
        r.SetDouble(-a.DoubleValue());
        return true;
    }
};
struct TLengthOp : TOpFlags<atArray | atString, atInteger> {
    [[gnu::always_inline]] static bool Fast(const Variant& a, Variant& r) noexcept {
        if (a.Type() != fw::varString) return false;
        r.SetInt(static_cast<int32_t>(a.StringValue().size()));
        return true;
    }
};
// Only the protocol's work is saved; the body does the search.
struct TPosOp : TOpFlags<atString, atInteger> {
    [[gnu::always_inline]] static bool Fast(const Variant&, const Variant&, Variant&) noexcept { return false; }
};

// ---------------------------------------------------------------------------
// Operator calls: one evaluator per pair of operand shapes.

template <class Op, TShape A, TShape B>
[[gnu::always_inline]] inline void Binary(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        // A variable's value may change while the right operand is taken.
        constexpr bool kCopyA = A == TShape::Var && RunsCode(B);
        TSlot<kCopyA || RunsCode(A)> slotA;
        TSlot<RunsCode(B)> slotB;
        const Variant* a = &Operand<A, Op::kParam>(Arg(node, 0), function, 1, slotA);
        if constexpr (kCopyA) {
            slotA = *a;
            a = &slotA;
        }
        const Variant* b = &Operand<B, Op::kParam>(Arg(node, 1), function, 2, slotB);
        if (!Op::Fast(*a, *b, result)) [[unlikely]]
            RunBody(function, {a, b}, result);
        AfterCall();
    });
}

// The operators' shapes, as the operator's own node chooses them.
template <class Op, template <class, TShape, TShape> class Plan, TShape A>
TPlan ForRight(TShape b) noexcept {
    switch (b) {
        case TShape::Const: return &Plan<Op, A, TShape::Const>::Run;
        case TShape::Var: return &Plan<Op, A, TShape::Var>::Run;
        case TShape::Call: return &Plan<Op, A, TShape::Call>::Run;
        default: return &Plan<Op, A, TShape::Other>::Run;
    }
}

// The Plan instance for the operator call node's operand shapes, or null
// where the node keeps the protocol.
template <class Op, template <class, TShape, TShape> class Plan>
TPlan ForOperands(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, Op::kResult, {Op::kParam, Op::kParam}) || node.Args.size() != 2 ||
        !SettledChecksPass(node, 0, Op::kParam) || !SettledChecksPass(node, 1, Op::kParam))
        return nullptr;
    const TShape b = OperandShape(node.Args[1].get());
    switch (OperandShape(node.Args[0].get())) {
        case TShape::Const: return ForRight<Op, Plan, TShape::Const>(b);
        case TShape::Var: return ForRight<Op, Plan, TShape::Var>(b);
        case TShape::Call: return ForRight<Op, Plan, TShape::Call>(b);
        default: return ForRight<Op, Plan, TShape::Other>(b);
    }
}

// The value of a constant or variable operand, in place.
template <TShape S>
inline const Variant& PlainValue(TExpr* node) noexcept {
    if constexpr (S == TShape::Const)
        return static_cast<TConstExpr*>(node)->Value;
    else
        return static_cast<TVarExpr*>(node)->Variable->Value;
}

// Whether the next n completed calls neither pump nor reach a checkpoint,
// so that they can be counted at once.
inline bool QuietSteps(int32_t n) noexcept {
    return tCountdown.load(std::memory_order_relaxed) > n && !fw::Application().MessagesPending();
}
inline void CountQuietSteps(int32_t n) noexcept {
    tCountdown.store(tCountdown.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
}

// An operator on constants and variables whose values pass every check and
// its fast path, where the call neither pumps nor reaches a checkpoint:
// nothing can fail, so no guard is needed. False, with nothing done, for
// everything else.
template <class Op, TShape A, TShape B>
[[gnu::always_inline]] inline bool QuietBinary(TFuncExpr& node, Variant& result) noexcept {
    if constexpr ((A == TShape::Const || A == TShape::Var) && (B == TShape::Const || B == TShape::Var)) {
        const Variant& a = PlainValue<A>(Arg(node, 0));
        const Variant& b = PlainValue<B>(Arg(node, 1));
        // Every fast path takes only kinds its parameters accept.
        if (!result.IsInline() || !QuietSteps(1) || !Op::Fast(a, b, result)) return false;
        CountQuietSteps(1);
        return true;
    } else {
        return false;
    }
}

// Whether the left operand is a constant or variable whose value passes the
// operator's checks and is copied as its 16 bytes.
template <class Op, TShape A>
inline const Variant* PlainLeft(TFuncExpr& node) noexcept {
    if constexpr (A == TShape::Const || A == TShape::Var) {
        const Variant& a = PlainValue<A>(Arg(node, 0));
        if (!a.IsEmpty() && a.IsInline() && Accepts<Op::kParam>(a.Type())) return &a;
    }
    return nullptr;
}

template <class Op, TShape B>
inline const Variant* PlainRight(TFuncExpr& node) noexcept {
    const Variant& b = PlainValue<B>(Arg(node, 1));
    return !b.IsEmpty() && Accepts<Op::kParam>(b.Type()) ? &b : nullptr;
}

template <class Op, TShape A, TShape B>
struct TBinaryPlan {
    [[gnu::noinline]] static void Guarded(TFuncExpr& node, Variant& result) { Binary<Op, A, B>(node, result); }
    // The call's part once both operands are taken.
    [[gnu::noinline]] static void Finish(TFuncExpr& node, const Variant& a, const Variant& b, Variant& result) {
        GuardedAt(node.Position, [&] {
            if (!Op::Fast(a, b, result)) RunBody(*node.Function, {&a, &b}, result);
            AfterCall();
        });
    }
    // The call's part once the left operand is taken.
    [[gnu::noinline]] static void FinishRight(TFuncExpr& node, const Variant& a, Variant& result) {
        GuardedAt(node.Position, [&] {
            TSlot<RunsCode(B)> slot;
            const Variant& b = Operand<B, Op::kParam>(Arg(node, 1), *node.Function, 2, slot);
            if (!Op::Fast(a, b, result)) RunBody(*node.Function, {&a, &b}, result);
            AfterCall();
        });
    }
    static void Run(TFuncExpr& node, Variant& result) {
        if constexpr (A == TShape::Call && (B == TShape::Const || B == TShape::Var)) {
            // The left operand's call guards itself; the right one is taken
            // after it, as the protocol takes it.
            Variant a;
            EvalCall(*static_cast<TFuncExpr*>(Arg(node, 0)), a);
            if (const Variant* b = PlainRight<Op, B>(node))
                if (result.IsInline() && QuietSteps(1) && Op::Fast(a, *b, result)) [[likely]]
                    return CountQuietSteps(1);
            return FinishRight(node, a, result);
        } else if constexpr (B == TShape::Call) {
            // The right operand's call guards itself; the left one is
            // taken first, and copied, as the protocol takes it.
            if (const Variant* left = PlainLeft<Op, A>(node)) {
                const Variant a = *left;
                Variant b;
                EvalCall(*static_cast<TFuncExpr*>(Arg(node, 1)), b);
                if (result.IsInline() && QuietSteps(1) && Op::Fast(a, b, result)) [[likely]]
                    return CountQuietSteps(1);
                return Finish(node, a, b, result);
            }
        } else if (QuietBinary<Op, A, B>(node, result)) {
            return;
        }
        Guarded(node, result);
    }
};

// An operator call evaluated within the evaluator of the call that takes its
// value, as its own evaluator would: while the operator's node has chosen
// that evaluator, which it does at its first evaluation and again after an
// AddArg.
template <class Op, TShape A, TShape B>
[[gnu::always_inline]] inline void Fused(TFuncExpr& node, Variant& result) {
    if (TPlanAccess::Get(node) == &TBinaryPlan<Op, A, B>::Run) [[likely]]
        Binary<Op, A, B>(node, result);
    else
        EvalCall(node, result);
}

// The evaluator Plan<Op, A, B> for a call node of one of the operators, as
// Fused runs them within another evaluator; null for other nodes.
template <template <class, TShape, TShape> class Plan>
TPlan ForArithmetic(const TExpr* value) noexcept {
    if (value->Kind() != TExprKind::Func) return nullptr;
    const auto& node = static_cast<const TFuncExpr&>(*value);
    const TFunction* f = node.Function.get();
    if (dynamic_cast<const TAddFunc*>(f)) return ForOperands<TAddOp, Plan>(node);
    if (dynamic_cast<const TSubFunc*>(f)) return ForOperands<TSubOp, Plan>(node);
    if (dynamic_cast<const TMulFunc*>(f)) return ForOperands<TMulOp, Plan>(node);
    if (dynamic_cast<const TDivideFunc*>(f)) return ForOperands<TDivideOp, Plan>(node);
    if (dynamic_cast<const TDivFunc*>(f)) return ForOperands<TDivOp, Plan>(node);
    if (dynamic_cast<const TModFunc*>(f)) return ForOperands<TModOp, Plan>(node);
    return nullptr;
}

template <template <class, TShape, TShape> class Plan>
TPlan ForCondition(const TExpr* value) noexcept {
    if (value->Kind() != TExprKind::Func) return nullptr;
    const auto& node = static_cast<const TFuncExpr&>(*value);
    const TFunction* f = node.Function.get();
    if (dynamic_cast<const TLessFunc*>(f)) return ForOperands<TCompareOp<TLess>, Plan>(node);
    if (dynamic_cast<const TLessEqualFunc*>(f)) return ForOperands<TCompareOp<TLessEqual>, Plan>(node);
    if (dynamic_cast<const TGreaterFunc*>(f)) return ForOperands<TCompareOp<TGreater>, Plan>(node);
    if (dynamic_cast<const TGreaterEqualFunc*>(f)) return ForOperands<TCompareOp<TGreaterEqual>, Plan>(node);
    if (dynamic_cast<const TEqualFunc*>(f)) return ForOperands<TCompareOp<TEqual>, Plan>(node);
    if (dynamic_cast<const TUnEqualFunc*>(f)) return ForOperands<TCompareOp<TUnEqual>, Plan>(node);
    if (dynamic_cast<const TAndFunc*>(f)) return ForOperands<TAndOp, Plan>(node);
    if (dynamic_cast<const TOrFunc*>(f)) return ForOperands<TOrOp, Plan>(node);
    return nullptr;
}

template <class Op, TShape A>
void UnaryPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        TSlot<RunsCode(A)> slot;
        const Variant* a = &Operand<A, Op::kParam>(Arg(node, 0), function, 1, slot);
        if (!Op::Fast(*a, result)) [[unlikely]]
            RunBody(function, {a}, result);
        AfterCall();
    });
}

template <class Op>
TPlan SelectBinary(const TFuncExpr& node) noexcept {
    return ForOperands<Op, TBinaryPlan>(node);
}

template <class Op>
TPlan SelectUnary(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, Op::kResult, {Op::kParam}) || node.Args.size() != 1 ||
        !SettledChecksPass(node, 0, Op::kParam))
        return nullptr;
    switch (OperandShape(node.Args[0].get())) {
        case TShape::Const: return &UnaryPlan<Op, TShape::Const>;
        case TShape::Var: return &UnaryPlan<Op, TShape::Var>;
        case TShape::Call: return &UnaryPlan<Op, TShape::Call>;
        default: return &UnaryPlan<Op, TShape::Other>;
    }
}

// ---------------------------------------------------------------------------
// Statements.

constexpr TArgType kStatements = atFunc | atOpen | atAll;

// Every argument from the first given is a call node the FUNC parameter takes.
bool AllStatements(const TFuncExpr& node, size_t first, TArgType t) noexcept {
    for (size_t i = first; i < node.Args.size(); ++i)
        if (!SettledChecksPass(node, i, t)) return false;
    return true;
}

inline bool Truth(const Variant& v) { return v.Type() == fw::varBoolean ? v.BoolValue() : fw::VarToBool(v); }

void BeginPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        result.Clear();
        Variant scratch;
        for (const auto& statement : node.Args) {
            EvalCall(*static_cast<TFuncExpr*>(statement.get()), scratch);
            scratch.Clear();
        }
        AfterCall();
    });
}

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
        auto& element = *static_cast<TArrayExpr*>(Arg(node, 0));
        if (const Variant* index = PlainIndex(element))
            element.CachedIndex = index->IntValue();
        else
            element.CacheIndex();
        // An index that did not evaluate is evaluated again by the store,
        // which may change a variable whose value is to be stored.
        constexpr bool kCopy = V == TShape::Var;
        TSlot<kCopy || RunsCode(V)> slot;
        const Variant* value = &Operand<V, atAll>(Arg(node, 1), *node.Function, 2, slot);
        const int32_t index = element.CachedIndex;
        if constexpr (kCopy)
            if (index == -1) {
                slot = *value;
                value = &slot;
            }
        result.Clear();
        Variant& array = element.Variable->Value;
        if (index != -1 && array.IsArray() && value->IsInline() && array.UnsharedArray()) [[likely]] {
            Variant* item = ElementPlace(array, index);
            if (item && item->IsInline() && (item->Type() == value->Type() || item->IsEmpty())) [[likely]] {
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
        const Variant& value = Operand<V, atAll>(Arg(node, 1), *node.Function, 2, slot);
        result.Clear();
        static_cast<TVarExpr*>(Arg(node, 0))->TVarExpr::SetValue(value);
        AfterCall();
    });
}

// SET(variable, operator call): the operator evaluated within SET's evaluator.
// Where the operator and SET both complete quietly and the operator's value
// is of the variable's kind, nothing can fail: the value is stored and both
// calls are counted, without a guard.
template <class Op, TShape A, TShape B>
struct TSetOperatorPlan {
    [[gnu::noinline, gnu::flatten]] static void Guarded(TFuncExpr& node, Variant& result) {
        GuardedAt(node.Position, [&] {
            Variant value;
            Fused<Op, A, B>(*static_cast<TFuncExpr*>(Arg(node, 1)), value);
            Store(node, value, result);
        });
    }
    static void Store(TFuncExpr& node, const Variant& value, Variant& result) {
        result.Clear();
        static_cast<TVarExpr*>(Arg(node, 0))->TVarExpr::SetValue(value);
        AfterCall();
    }
    // SET's part where the operator has completed.
    [[gnu::noinline]] static void GuardedStore(TFuncExpr& node, Variant value, Variant& result) {
        GuardedAt(node.Position, [&] { Store(node, value, result); });
    }
    // SET's part where the operator has taken its operands.
    [[gnu::noinline]] static void Finish(TFuncExpr& node, const Variant& a, const Variant& b, Variant& result) {
        Variant value;
        TBinaryPlan<Op, A, B>::Finish(*static_cast<TFuncExpr*>(Arg(node, 1)), a, b, value);
        GuardedAt(node.Position, [&] { Store(node, value, result); });
    }
    // SET's part where the operator has taken its left operand.
    [[gnu::noinline]] static void FinishRight(TFuncExpr& node, const Variant& a, Variant& result) {
        Variant value;
        TBinaryPlan<Op, A, B>::FinishRight(*static_cast<TFuncExpr*>(Arg(node, 1)), a, value);
        GuardedAt(node.Position, [&] { Store(node, value, result); });
    }
    // SET's part once the operator's value is quiet.
    static void StoreQuietly(TFuncExpr& node, const Variant& value, Variant& result) {
        Variant& current = static_cast<TVarExpr*>(Arg(node, 0))->Variable->Value;
        if (current.Type() == value.Type()) [[likely]] {
            result.Clear();
            current = value;
            CountQuietSteps(2);
            return;
        }
        CountQuietSteps(1);
        GuardedStore(node, value, result);
    }
    static void Run(TFuncExpr& node, Variant& result) {
        if constexpr (A == TShape::Call && (B == TShape::Const || B == TShape::Var)) {
            auto& call = *static_cast<TFuncExpr*>(Arg(node, 1));
            if (TPlanAccess::Get(call) == &TBinaryPlan<Op, A, B>::Run) {
                Variant a;
                EvalCall(*static_cast<TFuncExpr*>(Arg(call, 0)), a);
                if (const Variant* b = PlainRight<Op, B>(call))
                    if (result.IsInline() && QuietSteps(2)) {
                        Variant value;
                        if (Op::Fast(a, *b, value)) [[likely]]
                            return StoreQuietly(node, value, result);
                    }
                return FinishRight(node, a, result);
            }
        } else if constexpr (B == TShape::Call) {
            auto& call = *static_cast<TFuncExpr*>(Arg(node, 1));
            if (TPlanAccess::Get(call) == &TBinaryPlan<Op, A, B>::Run)
                if (const Variant* left = PlainLeft<Op, A>(call)) {
                    const Variant a = *left;
                    Variant b;
                    EvalCall(*static_cast<TFuncExpr*>(Arg(call, 1)), b);
                    if (result.IsInline() && QuietSteps(2)) {
                        Variant value;
                        if (Op::Fast(a, b, value)) [[likely]] {
                            Variant& current = static_cast<TVarExpr*>(Arg(node, 0))->Variable->Value;
                            if (current.Type() == value.Type()) [[likely]] {
                                result.Clear();
                                current = value;
                                CountQuietSteps(2);
                                return;
                            }
                            CountQuietSteps(1);
                            return GuardedStore(node, value, result);
                        }
                    }
                    return Finish(node, a, b, result);
                }
        } else if constexpr ((A == TShape::Const || A == TShape::Var) && (B == TShape::Const || B == TShape::Var)) {
            auto& call = *static_cast<TFuncExpr*>(Arg(node, 1));
            if (TPlanAccess::Get(call) == &TBinaryPlan<Op, A, B>::Run && result.IsInline() && QuietSteps(2)) {
                Variant value;
                if (Op::Fast(PlainValue<A>(Arg(call, 0)), PlainValue<B>(Arg(call, 1)), value)) [[likely]] {
                    Variant& current = static_cast<TVarExpr*>(Arg(node, 0))->Variable->Value;
                    if (current.Type() == value.Type()) [[likely]] {
                        result.Clear();
                        current = value;
                        CountQuietSteps(2);
                        return;
                    }
                    CountQuietSteps(1);
                    return GuardedStore(node, value, result);
                }
            }
        }
        return Guarded(node, result);
    }
};

// S := S + X, with X a constant or a variable: when S's text is a String no
// other value shares and the host has no work pending at the sum's pump, X is
// appended to S in place, so building a text is linear. The store into S and
// its kind check then have nothing left to do. Everything else, and any time
// another value or the host could still see S's old text, takes SET's
// evaluator, which builds the sum as a new text.
template <TShape X>
[[gnu::flatten]] void AppendPlan(TFuncExpr& node, Variant& result) {
    auto* target = static_cast<TVarExpr*>(Arg(node, 0));
    if (target->Variable->Value.Type() != fw::varString) return TSetOperatorPlan<TAddOp, TShape::Var, X>::Run(node, result);
    auto& sum = *static_cast<TFuncExpr*>(Arg(node, 1));
    auto* left = static_cast<TVarExpr*>(Arg(sum, 0));
    TExpr* right = Arg(sum, 1);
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
template <TShape V>
struct TSetVarPlan {
    static void Run(TFuncExpr& node, Variant& result) { SetVarPlan<V>(node, result); }
};
template <TShape V>
struct TSetElementPlan {
    static void Run(TFuncExpr& node, Variant& result) { SetElementPlan<V>(node, result); }
};

TPlan SelectSet(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {atVar | atAll, atAll}) || node.Args.size() != 2 ||
        !SettledChecksPass(node, 1, atAll))
        return nullptr;
    if (IsAppend(node.Args[0].get(), node.Args[1].get()))
        return static_cast<const TFuncExpr&>(*node.Args[1]).Args[1]->Kind() == TExprKind::Const
                   ? &AppendPlan<TShape::Const>
                   : &AppendPlan<TShape::Var>;
    if (ShapeOf(node.Args[0].get()) == TShape::Var)
        if (TPlan plan = ForArithmetic<TSetOperatorPlan>(node.Args[1].get())) return plan;
    const TShape value = OperandShape(node.Args[1].get());
    switch (ShapeOf(node.Args[0].get())) {
        case TShape::Var: return SetFor<TSetVarPlan>(value);
        case TShape::Elem: return SetFor<TSetElementPlan>(value);
        default: return nullptr;
    }
}

constexpr TArgType kBranch = atFunc | atAll;

template <TShape C, bool HasElse>
void IfPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        Variant slot;
        const bool yes = Truth(Operand<C, atBoolean>(Arg(node, 0), *node.Function, 1, slot));
        result.Clear();
        slot.Clear();
        if (yes)
            EvalCall(*static_cast<TFuncExpr*>(Arg(node, 1)), slot);
        else if constexpr (HasElse)
            EvalCall(*static_cast<TFuncExpr*>(Arg(node, 2)), slot);
        AfterCall();
    });
}

template <bool HasElse>
struct TIfOn {
    // IF on an operator call: the condition evaluated within IF's evaluator.
    template <class Op, TShape A, TShape B>
    struct Plan {
        [[gnu::flatten]] static void Run(TFuncExpr& node, Variant& result) {
            GuardedAt(node.Position, [&] {
                Variant slot;
                Fused<Op, A, B>(*static_cast<TFuncExpr*>(Arg(node, 0)), slot);
                const bool yes = Truth(slot);
                result.Clear();
                slot.Clear();
                if (yes)
                    EvalCall(*static_cast<TFuncExpr*>(Arg(node, 1)), slot);
                else if constexpr (HasElse)
                    EvalCall(*static_cast<TFuncExpr*>(Arg(node, 2)), slot);
                AfterCall();
            });
        }
    };
};

template <bool HasElse>
TPlan SelectIf(const TFuncExpr& node) noexcept {
    const bool signature = HasElse ? HasSignature(*node.Function, atVoid, {atBoolean, kBranch, kBranch})
                                   : HasSignature(*node.Function, atVoid, {atBoolean, kBranch});
    if (!signature || node.Args.size() != (HasElse ? 3u : 2u) || !SettledChecksPass(node, 0, atBoolean) ||
        !AllStatements(node, 1, kBranch))
        return nullptr;
    if (TPlan plan = ForCondition<TIfOn<HasElse>::template Plan>(node.Args[0].get())) return plan;
    switch (OperandShape(node.Args[0].get())) {
        case TShape::Const: return &IfPlan<TShape::Const, HasElse>;
        case TShape::Var: return &IfPlan<TShape::Var, HasElse>;
        case TShape::Call: return &IfPlan<TShape::Call, HasElse>;
        default: return &IfPlan<TShape::Other, HasElse>;
    }
}

constexpr TArgType kCondition = atFunc | atBoolean;

inline bool Condition(TFuncExpr& node, Variant& scratch) {
    EvalCall(*static_cast<TFuncExpr*>(Arg(node, 0)), scratch);
    return Truth(scratch);
}

inline void Statements(TFuncExpr& node, Variant& scratch, size_t first = 1) {
    const size_t count = node.Args.size();
    for (size_t i = first; i < count; ++i) {
        scratch.Clear();
        EvalCall(*static_cast<TFuncExpr*>(Arg(node, i)), scratch);
    }
}

// WHILE or REPEAT with the condition the evaluator chose.
template <bool Repeat, class TCondition>
[[gnu::always_inline]] inline void RunLoop(TFuncExpr& node, Variant& result, TCondition condition) {
    GuardedAt(node.Position, [&] {
        result.Clear();
        Variant scratch;
        if constexpr (Repeat) {
            do Statements(node, scratch);
            while (!condition(node, scratch));
        } else {
            while (condition(node, scratch)) Statements(node, scratch);
        }
        AfterCall();
    });
}

template <bool Repeat>
void LoopPlan(TFuncExpr& node, Variant& result) {
    RunLoop<Repeat>(node, result, [](TFuncExpr& n, Variant& scratch) { return Condition(n, scratch); });
}

template <bool Repeat>
struct TLoopOn {
    // WHILE or REPEAT on an operator call: the condition evaluated within
    // the loop's evaluator.
    template <class Op, TShape A, TShape B>
    struct Plan {
        static bool Condition(TFuncExpr& node, Variant& scratch) {
            Fused<Op, A, B>(*static_cast<TFuncExpr*>(Arg(node, 0)), scratch);
            return Truth(scratch);
        }
        [[gnu::flatten]] static void Run(TFuncExpr& node, Variant& result) {
            RunLoop<Repeat>(node, result, [](TFuncExpr& n, Variant& scratch) { return Condition(n, scratch); });
        }
    };
};

template <bool Repeat>
TPlan SelectLoop(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {kCondition, kStatements}) || node.Args.empty() ||
        !SettledChecksPass(node, 0, kCondition) || !AllStatements(node, 1, kStatements))
        return nullptr;
    if (TPlan plan = ForCondition<TLoopOn<Repeat>::template Plan>(node.Args[0].get())) return plan;
    return &LoopPlan<Repeat>;
}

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

[[gnu::flatten]] void ForPlan(TFuncExpr& node, Variant& result) {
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
    return &ForPlan;
}

}  // namespace

TPlan TBeginFunc::Plan(const TFuncExpr& node) const { return SelectBegin(node); }
TPlan TSetFunc::Plan(const TFuncExpr& node) const { return SelectSet(node); }
TPlan TArrayFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TElementFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTypeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIfFunc::Plan(const TFuncExpr& node) const { return SelectIf<false>(node); }
TPlan TIfElseFunc::Plan(const TFuncExpr& node) const { return SelectIf<true>(node); }
TPlan TWhileFunc::Plan(const TFuncExpr& node) const { return SelectLoop<false>(node); }
TPlan TRepeatFunc::Plan(const TFuncExpr& node) const { return SelectLoop<true>(node); }
TPlan TForFunc::Plan(const TFuncExpr& node) const { return SelectFor(node); }

TPlan TGreaterFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TGreater>>(node); }
TPlan TLessFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TLess>>(node); }
TPlan TEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TEqual>>(node); }
TPlan TUnEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TUnEqual>>(node); }
TPlan TGreaterEqualFunc::Plan(const TFuncExpr& node) const {
    return SelectBinary<TCompareOp<TGreaterEqual>>(node);
}
TPlan TLessEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TLessEqual>>(node); }
TPlan TNotFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TNotOp>(node); }
TPlan TAndFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TAndOp>(node); }
TPlan TOrFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TOrOp>(node); }
TPlan TXorFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TXorOp>(node); }
TPlan TNegFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TNegOp>(node); }
TPlan TAddFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TAddOp>(node); }
TPlan TSubFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TSubOp>(node); }
TPlan TMulFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TMulOp>(node); }
TPlan TDivideFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TDivideOp>(node); }
TPlan TDivFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TDivOp>(node); }
TPlan TModFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TModOp>(node); }
TPlan TIncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDecFunc::Plan(const TFuncExpr&) const { return nullptr; }

TPlan TRoundFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTruncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFracFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TLengthFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TLengthOp>(node); }
TPlan TInsertFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDeleteFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TPosFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TPosOp>(node); }
TPlan TStrToIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntToStrFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TNowFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatDateTimeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyrightFunc::Plan(const TFuncExpr&) const { return nullptr; }

}  // namespace Script
