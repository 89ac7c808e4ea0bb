#pragma once
// What the evaluators of the built-ins' calls share: operand shapes, the
// operators' fast paths, the operator evaluators and their fusion into the
// evaluator of the call that takes the operator's value. The evaluators
// handle the common kinds of values themselves and hand every other case to
// the built-in's own body, so results and errors are the body's; what the
// call protocol checks, they check in the same order with the same messages
// (core/Evaluator.h). OperatorPlans.cpp, SetPlans.cpp, IfPlans.h,
// LoopPlans.h and ForPlans.cpp choose them.

#include <cmath>
#include <cstdint>
#include <limits>

#include "Script/builtins/Builtins.h"
#include "Script/core/ForLoop.h"
#include "Script/core/Evaluator.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

// Evaluators that take in everything they call, and helpers always taken
// in, for speed. The playground's WebAssembly build is made for size: there
// they stay plain functions, or the evaluators' variants would double the
// page. So they do in a coverage build, which would otherwise count every
// inlined copy's branches against the lines they came from.
#if defined(__EMSCRIPTEN__) || defined(SCRIPT_COVERAGE)
#define SCRIPT_FLATTEN
#define SCRIPT_ALWAYS_INLINE
#else
#define SCRIPT_FLATTEN gnu::flatten
#define SCRIPT_ALWAYS_INLINE gnu::always_inline
#endif

namespace Script::plans {

using namespace eval;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

inline TExpr* Arg(TFuncExpr& node, size_t i) noexcept { return node.Args[i].get(); }
// An argument of a call that has at most two, as an operator's or SET's
// evaluator knows its call to have.
inline TExpr* InlineArg(TFuncExpr& node, size_t i) noexcept { return node.Args.Inline(i).get(); }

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

// The operands are Variants, or TScalars that carry a taken value.
[[SCRIPT_ALWAYS_INLINE]] inline bool BothInt(const auto& a, const auto& b) noexcept {
    return a.Type() == fw::varInteger && b.Type() == fw::varInteger;
}
[[SCRIPT_ALWAYS_INLINE]] inline bool PlainNumber(const auto& v) noexcept {
    return v.Type() == fw::varInteger || v.Type() == fw::varDouble;
}
[[SCRIPT_ALWAYS_INLINE]] inline double AsDouble(const auto& v) noexcept {
    return v.Type() == fw::varInteger ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

[[SCRIPT_ALWAYS_INLINE]] inline bool SetFinite(double d, auto& result) noexcept {
    // d - d is 0 for a finite d and NaN for an infinity or NaN: one
    // instruction fewer than std::isfinite, and no constants to load.
    const double zero = d - d;
    if (zero != zero) return false;
    result.SetDouble(d);
    return true;
}

// A fast path's value where it is carried to its place rather than built
// in one: the compiler keeps it in registers.
class TScalar {
public:
    void SetInt(int32_t v) noexcept {
        type_ = fw::varInteger;
        bits_.i64 = v;
    }
    void SetDouble(double v) noexcept {
        type_ = fw::varDouble;
        bits_.f64 = v;
    }
    void SetBool(bool v) noexcept {
        type_ = fw::varBoolean;
        bits_.i64 = v;
    }
    fw::TVarType Type() const noexcept { return type_; }
    bool BoolValue() const noexcept { return bits_.i64 != 0; }
    int32_t IntValue() const noexcept { return static_cast<int32_t>(bits_.i64); }
    double DoubleValue() const noexcept { return bits_.f64; }
    // Takes an Integer, Double or Boolean: false, with nothing taken, for
    // every other kind.
    [[SCRIPT_ALWAYS_INLINE]] bool Take(const Variant& v) noexcept {
        if (v.Type() == fw::varInteger) [[likely]]
            SetInt(v.IntValue());
        else if (v.Type() == fw::varDouble)
            SetDouble(v.DoubleValue());
        else if (v.Type() == fw::varBoolean)
            SetBool(v.BoolValue());
        else
            return false;
        return true;
    }
    Variant ToVariant() const noexcept {
        Variant v;
        Put(v);
        return v;
    }
    // Stores the value over one that sits inline.
    [[SCRIPT_ALWAYS_INLINE]] void Put(Variant& place) const noexcept {
        if (type_ == fw::varInteger)
            place.AssignInline(Variant::FromInt(IntValue()));
        else if (type_ == fw::varDouble)
            place.AssignInline(Variant::FromDouble(bits_.f64));
        else
            place.AssignInline(Variant::FromBool(BoolValue()));
    }

private:
    // One word for the value of whichever kind, so that a value carried
    // across a call takes two registers, not three; written whole, so that
    // no write keeps a part of the word before it.
    fw::TVarType type_ = fw::varEmpty;
    union {
        int64_t i64 = 0;
        double f64;
    } bits_;
};

template <TArgType Param, TArgType Result>
struct TOpFlags {
    static constexpr TArgType kParam = Param;
    static constexpr TArgType kResult = Result;
};

struct TAddOp : TOpFlags<atAdd, atAdd> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (BothInt(a, b)) [[likely]] {
            r.SetInt(fw::WrapAdd(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) + AsDouble(b), r);
    }
};
struct TSubOp : TOpFlags<atMult, atMult> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (BothInt(a, b)) [[likely]] {
            r.SetInt(fw::WrapSub(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) - AsDouble(b), r);
    }
};
struct TMulOp : TOpFlags<atMult, atMult> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (BothInt(a, b)) [[likely]] {
            r.SetInt(fw::WrapMul(a.IntValue(), b.IntValue()));
            return true;
        }
        return PlainNumber(a) && PlainNumber(b) && SetFinite(AsDouble(a) * AsDouble(b), r);
    }
};
struct TDivideOp : TOpFlags<atMult, atFloat> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!PlainNumber(a) || !PlainNumber(b)) return false;
        // A zero divisor gives an infinity or NaN, which leaves the
        // division to the body as an overflow does.
        return SetFinite(AsDouble(a) / AsDouble(b), r);
    }
};
// DIV and MOD leave a zero divisor and the one overflowing quotient to the body.
[[SCRIPT_ALWAYS_INLINE]] inline bool PlainDivision(const auto& a, const auto& b) noexcept {
    return BothInt(a, b) && b.IntValue() != 0 &&
           !(b.IntValue() == -1 && a.IntValue() == std::numeric_limits<int32_t>::min());
}
struct TDivOp : TOpFlags<atInteger, atInteger> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!PlainDivision(a, b)) return false;
        r.SetInt(a.IntValue() / b.IntValue());
        return true;
    }
};
struct TModOp : TOpFlags<atInteger, atInteger> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!PlainDivision(a, b)) return false;
        r.SetInt(a.IntValue() % b.IntValue());
        return true;
    }
};

// Comparisons order Integers and Doubles here; NaN, Strings and everything
// else go to the body, which also gives their error.
template <typename Relation>
struct TCompareOp : TOpFlags<atAll, atBoolean> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (BothInt(a, b)) [[likely]] {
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

[[SCRIPT_ALWAYS_INLINE]] inline bool BothBool(const auto& a, const auto& b) noexcept {
    return a.Type() == fw::varBoolean && b.Type() == fw::varBoolean;
}
struct TAndOp : TOpFlags<atBoolean, atBoolean> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() && b.BoolValue());
        return true;
    }
};
struct TOrOp : TOpFlags<atBoolean, atBoolean> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() || b.BoolValue());
        return true;
    }
};
struct TXorOp : TOpFlags<atBoolean, atBoolean> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto& a, const auto& b, auto& r) noexcept {
        if (!BothBool(a, b)) return false;
        r.SetBool(a.BoolValue() != b.BoolValue());
        return true;
    }
};

struct TNotOp : TOpFlags<atBoolean, atBoolean> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const Variant& a, auto& r) noexcept {
        if (a.Type() != fw::varBoolean) return false;
        r.SetBool(!a.BoolValue());
        return true;
    }
};
struct TNegOp : TOpFlags<atMult, atMult> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const Variant& a, auto& r) noexcept {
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
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const Variant& a, auto& r) noexcept {
        if (a.Type() != fw::varString) return false;
        r.SetInt(static_cast<int32_t>(a.StringValue().size()));
        return true;
    }
};
// Only the protocol's work is saved; the body does the search.
struct TPosOp : TOpFlags<atString, atInteger> {
    [[SCRIPT_ALWAYS_INLINE]] static bool Fast(const auto&, const auto&, auto&) noexcept { return false; }
};

// ---------------------------------------------------------------------------
// Operator calls: one evaluator per pair of operand shapes.

template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline void Binary(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        // A variable's value may change while the right operand is taken.
        constexpr bool kCopyA = A == TShape::Var && RunsCode(B);
        TSlot<kCopyA || RunsCode(A)> slotA;
        TSlot<RunsCode(B)> slotB;
        const Variant* a = &Operand<A, Op::kParam>(InlineArg(node, 0), function, 1, slotA);
        if constexpr (kCopyA) {
            slotA = *a;
            a = &slotA;
        }
        const Variant* b = &Operand<B, Op::kParam>(InlineArg(node, 1), function, 2, slotB);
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

// The countdown as it is once the next n completed calls are counted,
// where none of them pumps or reaches a checkpoint, so that they can be
// counted at once; 0 otherwise. SetCountdown then counts them, with nothing
// that completes a call in between. A stop request that the store
// overwrites is seen at the next checkpoint, as with CountStep. Work the
// host has pending keeps the countdown at one call (core/Limits.h), so the
// countdown alone tells whether a call pumps.
[[SCRIPT_ALWAYS_INLINE]] inline int32_t QuietCountdown(int32_t n) noexcept {
    const int32_t left = tCountdown.load(std::memory_order_relaxed) - n;
    if (left > 0) [[likely]]
        return left;
    return 0;
}
[[SCRIPT_ALWAYS_INLINE]] inline void SetCountdown(int32_t left) noexcept {
    tCountdown.store(left, std::memory_order_relaxed);
}

// The completion of the call at position after its work: AfterCall, under
// the call's guard where it pumps or reaches a checkpoint.
[[SCRIPT_ALWAYS_INLINE]] inline void CompleteCall(int32_t position) {
    if (const int32_t left = QuietCountdown(1)) [[likely]]
        return SetCountdown(left);
    GuardedAt(position, [] { AfterCall(); });
}

// The value of an operand where taking it runs no code and cannot fail
// where it is defined: a constant's, a variable's, or an element's at a
// plain index, in place, of whatever kind. Null, with nothing done that
// taking it the general way would not do too, for everything else, which
// that way then takes with its checks and messages. Only for a use that
// takes no empty value and no kind its parameter rejects, as the operators'
// fast paths do.
template <TShape S>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant* QuietValue(TExpr* node) noexcept {
    if constexpr (S == TShape::Const) {
        return &static_cast<TConstExpr*>(node)->Value;
    } else if constexpr (S == TShape::Var) {
        return &static_cast<TVarExpr*>(node)->Variable->Value;
    } else if constexpr (S == TShape::Elem || S == TShape::Other) {
        if (node->Kind() != TExprKind::Array) return nullptr;
        auto* element = static_cast<TArrayExpr*>(node);
        // An index a type query left cached must be dropped by a read.
        const Variant* index = PlainIndex(*element);
        if (!index || element->CachedIndex != -1) return nullptr;
        return ElementPlace(std::as_const(element->Variable->Value), index->IntValue());
    } else {
        return nullptr;
    }
}

// The Integer an index gives where it is a call of + or - on constants and
// variables (as indexes mostly are) whose value is an Integer: computed in
// place, with the call's completion left to the caller to count. False,
// with nothing done, otherwise; the index is then evaluated the general way.
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietIndexCall(TFuncExpr& call, int32_t& index) noexcept;

// The value of a call of +, -, *, /, MOD or DIV on a variable and a
// constant (as an operand's call mostly is, X * 0.25 or I MOD 7) that takes
// its fast path: computed in place into a scalar, with the call's
// completion left to the caller to count. False, with nothing done,
// otherwise.
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietLeafCall(TFuncExpr& call, TScalar& value) noexcept;

// QuietValue's value, or also an element whose index is such a call, whose
// completion the caller then counts: steps grows by the calls taken so.
template <TShape S>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant* QuietValueAt(TExpr* node, int32_t& steps) noexcept {
    if constexpr (S == TShape::Elem || S == TShape::Other) {
        if (node->Kind() != TExprKind::Array) return nullptr;
        auto* element = static_cast<TArrayExpr*>(node);
        if (element->CachedIndex != -1) return nullptr;
        int32_t i;
        if (const Variant* index = PlainIndex(*element)) {
            i = index->IntValue();
        } else {
            TExpr* call = element->Index.get();
            if (call->Kind() != TExprKind::Func || !QuietIndexCall(*static_cast<TFuncExpr*>(call), i))
                return nullptr;
            ++steps;
        }
        return ElementPlace(std::as_const(element->Variable->Value), i);
    } else {
        return QuietValue<S>(node);
    }
}

// The same where the value must be defined and pass parameter flags T.
template <TShape S, TArgType T>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant* Accepted(const Variant* value) noexcept {
    if constexpr (S == TShape::Const)
        return Accepts<T>(value->Type()) ? value : nullptr;
    else
        return value && !value->IsEmpty() && Accepts<T>(value->Type()) ? value : nullptr;
}
template <TShape S, TArgType T>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant* QuietOperand(TExpr* node, int32_t& steps) noexcept {
    return Accepted<S, T>(QuietValueAt<S>(node, steps));
}
template <TShape S, TArgType T>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant* QuietOperand(TExpr* node) noexcept {
    return Accepted<S, T>(QuietValue<S>(node));
}

// How many calls deep below a comparison's operand the operator calls that
// come quietly may nest, as in I <= N DIV (I + 1) * 2: enough for the
// conditions of loops, and a bound on the work an operand that does not
// come quietly costs before it is taken the general way.
constexpr int kQuietCallDepth = 2;

// The value of a call of +, -, *, /, DIV or MOD whose operands are
// constants, variables and calls of these again (depth levels deeper at
// most) and whose operators all take their fast paths: computed as a
// scalar, with the calls' completions left to the caller to count (steps
// grows by them). Empty, with nothing done that taking it the general way
// would not do too, otherwise; steps is then of no use. Out of line,
// returned in registers: a nested call's value is carried to the operator
// that takes it without a Variant in memory. Hidden, as QuietConditionLeaf:
// the evaluators in other files call it directly, not through the PLT.
[[gnu::noinline, gnu::visibility("hidden")]] TScalar QuietCallScalar(TFuncExpr& call, int32_t& steps,
                                                                     int depth) noexcept;

// A left operand that is copied before the right one runs code, taken into
// a scalar where it comes quietly and is an Integer, a Double or a Boolean:
// false, with nothing taken, otherwise.
template <TShape S, TArgType T>
[[SCRIPT_ALWAYS_INLINE]] inline bool TakeLeft(TExpr* node, TScalar& taken) noexcept {
    // The kinds a scalar carries are never empty, and whether T accepts
    // each folds to a constant: one test per kind.
    const Variant* value = QuietValue<S>(node);
    if (!value) return false;
    const fw::TVarType type = value->Type();
    if (type == fw::varInteger && Accepts<T>(fw::varInteger))
        taken.SetInt(value->IntValue());
    else if (type == fw::varDouble && Accepts<T>(fw::varDouble))
        taken.SetDouble(value->DoubleValue());
    else if (type == fw::varBoolean && Accepts<T>(fw::varBoolean))
        taken.SetBool(value->BoolValue());
    else
        return false;
    return true;
}

// Tells the compiler that a slot whose value an operator's fast path has
// taken holds an inline value still (the fast paths take Integers, Doubles
// and Booleans only), so that leaving the slot's scope releases nothing.
[[SCRIPT_ALWAYS_INLINE]] inline void KnownInline(const Variant& slot) noexcept {
#if defined(__GNUC__)
    if (!slot.IsInline()) __builtin_unreachable();
#else
    (void)slot;
#endif
}

// The two operands of an operator call on two calls, each guarding itself,
// in the protocol's order.
[[SCRIPT_ALWAYS_INLINE]] inline void TakeBothCalls(TFuncExpr& call, Variant& a, Variant& b) {
    EvalCall(*static_cast<TFuncExpr*>(InlineArg(call, 0)), a);
    EvalCall(*static_cast<TFuncExpr*>(InlineArg(call, 1)), b);
}

// The operator's fast path into result where result is empty and the call
// (and steps - 1 more) completes quietly, the calls counted: false, with
// nothing done, otherwise. The callers' slots mostly are empty, which one
// test tells; a value in one takes the general way, which overwrites it.
template <class Op>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietResult(const auto& a, const auto& b, Variant& result, int32_t steps) noexcept {
    if (!result.IsEmpty()) return false;
    const int32_t left = QuietCountdown(steps);
    if (!left) return false;
    TScalar value;
    if (!Op::Fast(a, b, value)) return false;
    value.Put(result);
    SetCountdown(left);
    return true;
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
    // The same for a left operand carried as a scalar.
    [[gnu::noinline]] static void FinishTaken(TFuncExpr& node, TScalar a, const Variant& b, Variant& result) {
        Finish(node, a.ToVariant(), b, result);
    }
    // The call on two calls taken the general way, out of line: the calls
    // that come quietly then need no frame.
    [[gnu::noinline]] static void BothCalls(TFuncExpr& node, Variant& result) {
        Variant a, b;
        TakeBothCalls(node, a, b);
        if (QuietResult<Op>(a, b, result, 1)) [[likely]] {
            KnownInline(a);
            KnownInline(b);
            return;
        }
        return Finish(node, a, b, result);
    }
    // The call's part once the left operand is taken.
    [[gnu::noinline]] static void FinishRight(TFuncExpr& node, const Variant& a, Variant& result) {
        GuardedAt(node.Position, [&] {
            TSlot<RunsCode(B)> slot;
            const Variant& b = Operand<B, Op::kParam>(InlineArg(node, 1), *node.Function, 2, slot);
            if (!Op::Fast(a, b, result)) RunBody(*node.Function, {&a, &b}, result);
            AfterCall();
        });
    }
    // The operator's call as its own evaluator and the evaluators it is
    // fused into run it. Operands that come quietly and a quiet call need no
    // guard; an operand's call guards itself and is taken in the protocol's
    // order, a left operand before it copied, as the protocol takes it.
    // Leaves: whether operand calls are tried in place (QuietLeafCall); the
    // evaluators that fuse this one into their general way have tried what
    // comes quietly already, and would only grow by it.
    template <bool Leaves = true>
    [[SCRIPT_ALWAYS_INLINE]] static void Evaluate(TFuncExpr& node, Variant& result) {
        if constexpr ((A == TShape::Call || A == TShape::Other) && B != TShape::Call) {
            Variant a;
            if constexpr (A == TShape::Call) {
                // A call that comes quietly completes with this one.
                auto& left = *static_cast<TFuncExpr*>(InlineArg(node, 0));
                TScalar leaf;
                if (Leaves && QuietLeafCall(left, leaf))
                    if (const Variant* b = QuietValue<B>(InlineArg(node, 1)))
                        if (QuietResult<Op>(leaf, *b, result, 2)) [[likely]]
                            return;
                EvalCall(left, a);
            } else {
                int32_t steps = 1;
                if (const Variant* left = QuietValueAt<A>(InlineArg(node, 0), steps)) {
                    const Variant* b = QuietValueAt<B>(InlineArg(node, 1), steps);
                    if (b && QuietResult<Op>(*left, *b, result, steps)) [[likely]]
                        return;
                    return Guarded(node, result);
                }
                // An element whose index runs code, or another node: taken
                // under the call's guard, with the protocol's checks.
                GuardedAt(node.Position, [&] {
                    const Variant& taken = Operand<A, Op::kParam>(InlineArg(node, 0), *node.Function, 1, a);
                    if (&taken != &a) a = taken;
                });
            }
            if (const Variant* b = QuietValue<B>(InlineArg(node, 1)))
                if (QuietResult<Op>(a, *b, result, 1)) [[likely]] {
                    KnownInline(a);
                    return;
                }
            return FinishRight(node, a, result);
        } else if constexpr (B == TShape::Call && A == TShape::Call) {
            // Calls that both come quietly complete with this one; where
            // one does not, both are taken the general way, in order.
            TScalar x, y;
            if (Leaves && QuietLeafCall(*static_cast<TFuncExpr*>(InlineArg(node, 0)), x) &&
                QuietLeafCall(*static_cast<TFuncExpr*>(InlineArg(node, 1)), y) && QuietResult<Op>(x, y, result, 3))
                [[likely]]
                return;
            return BothCalls(node, result);
        } else if constexpr (B == TShape::Call) {
            // The left operand's copy is carried in registers across the
            // right one's call, not through memory.
            TScalar a;
            if (!TakeLeft<A, Op::kParam>(InlineArg(node, 0), a)) return Guarded(node, result);
            // A call that comes quietly completes with this one.
            auto& right = *static_cast<TFuncExpr*>(InlineArg(node, 1));
            TScalar leaf;
            if (Leaves && QuietLeafCall(right, leaf) && QuietResult<Op>(a, leaf, result, 2)) [[likely]]
                return;
            Variant b;
            EvalCall(right, b);
            if (QuietResult<Op>(a, b, result, 1)) [[likely]] {
                KnownInline(b);
                return;
            }
            return FinishTaken(node, a, b, result);
        } else {
            int32_t steps = 1;
            const Variant* a = QuietValueAt<A>(InlineArg(node, 0), steps);
            const Variant* b = QuietValueAt<B>(InlineArg(node, 1), steps);
            if (a && b && QuietResult<Op>(*a, *b, result, steps)) [[likely]]
                return;
            return Guarded(node, result);
        }
    }
    static void Run(TFuncExpr& node, Variant& result) { Evaluate(node, result); }
};

template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietIntCall(TFuncExpr& call, int32_t& index) noexcept {
    TScalar value;
    if (!Op::Fast(*QuietValue<A>(InlineArg(call, 0)), *QuietValue<B>(InlineArg(call, 1)), value) ||
        value.Type() != fw::varInteger)
        return false;
    index = value.IntValue();
    return true;
}

inline bool QuietIndexCall(TFuncExpr& call, int32_t& index) noexcept {
    constexpr TShape V = TShape::Var, C = TShape::Const;
    const TPlan plan = TPlanAccess::Get(call);
    if (plan == &TBinaryPlan<TSubOp, V, V>::Run) return QuietIntCall<TSubOp, V, V>(call, index);
    if (plan == &TBinaryPlan<TAddOp, V, C>::Run) return QuietIntCall<TAddOp, V, C>(call, index);
    if (plan == &TBinaryPlan<TSubOp, V, C>::Run) return QuietIntCall<TSubOp, V, C>(call, index);
    if (plan == &TBinaryPlan<TAddOp, V, V>::Run) return QuietIntCall<TAddOp, V, V>(call, index);
    return false;
}

template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietOperation(TFuncExpr& call, TPlan plan, TScalar& value) noexcept {
    return plan == &TBinaryPlan<Op, A, B>::Run &&
           Op::Fast(*QuietValue<A>(InlineArg(call, 0)), *QuietValue<B>(InlineArg(call, 1)), value);
}
inline bool QuietLeafCall(TFuncExpr& call, TScalar& value) noexcept {
    constexpr TShape V = TShape::Var, C = TShape::Const;
    const TPlan plan = TPlanAccess::Get(call);
    return QuietOperation<TAddOp, V, C>(call, plan, value) || QuietOperation<TSubOp, V, C>(call, plan, value) ||
           QuietOperation<TMulOp, V, C>(call, plan, value) || QuietOperation<TModOp, V, C>(call, plan, value) ||
           QuietOperation<TDivideOp, V, C>(call, plan, value) || QuietOperation<TDivOp, V, C>(call, plan, value);
}

// The Boolean of a comparison of constants and variables (as the operands of
// AND and OR mostly are) that completes quietly: computed into a scalar,
// which the caller keeps in registers, with the call's completion left to
// the caller to count. False, with nothing done, otherwise.
template <class Relation, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietComparison(TFuncExpr& call, TPlan plan, TScalar& truth) noexcept {
    if (plan != &TBinaryPlan<TCompareOp<Relation>, A, B>::Run) return false;
    return TCompareOp<Relation>::Fast(*QuietValue<A>(InlineArg(call, 0)), *QuietValue<B>(InlineArg(call, 1)), truth);
}
template <class Relation>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietComparisonOf(TFuncExpr& call, TPlan plan, TScalar& truth) noexcept {
    return QuietComparison<Relation, TShape::Var, TShape::Const>(call, plan, truth) ||
           QuietComparison<Relation, TShape::Var, TShape::Var>(call, plan, truth);
}
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietComparisonCall(TFuncExpr& call, TScalar& truth) noexcept {
    const TPlan plan = TPlanAccess::Get(call);
    return QuietComparisonOf<TLess>(call, plan, truth) || QuietComparisonOf<TGreaterEqual>(call, plan, truth) ||
           QuietComparisonOf<TGreater>(call, plan, truth) || QuietComparisonOf<TLessEqual>(call, plan, truth) ||
           QuietComparisonOf<TEqual>(call, plan, truth) || QuietComparisonOf<TUnEqual>(call, plan, truth);
}

// QuietLeafCall's value, or also that of a call of + or - on two variables
// (as a comparison's computed operand mostly is, I - 1 or J + K): empty
// where neither comes. Out of line, returned in registers, for the
// conditions: in line, every loop's and IF's evaluator on a comparison
// would take in each operator's case. Hidden: the evaluators of the loops
// and IFs in other files call it directly, not through the PLT.
[[gnu::noinline, gnu::visibility("hidden")]] TScalar QuietConditionLeaf(TFuncExpr& call) noexcept;

// Where a condition's operator Op takes an operand of shape S quietly: a
// scalar for a call, nothing for a constant's, a variable's or an
// element's value.
template <TShape S>
using TConditionSlot = std::conditional_t<S == TShape::Call, TScalar, TNoSlot>;

// An operand of a condition's operator Op as QuietValueAt takes it, where
// the operands of AND and OR are calls of comparisons that
// QuietComparisonCall computes, and those of comparisons calls that
// QuietConditionLeaf or else QuietCallScalar computes, each into scratch.
template <class Op, TShape S, typename Slot>
[[SCRIPT_ALWAYS_INLINE]] inline const auto* QuietConditionOperand(TExpr* node, int32_t& steps, Slot& scratch) noexcept {
    if constexpr (S == TShape::Call) {
        auto& call = *static_cast<TFuncExpr*>(node);
        if constexpr (Op::kParam == atBoolean) {
            if (!QuietComparisonCall(call, scratch)) return static_cast<const TScalar*>(nullptr);
        } else if (scratch = QuietConditionLeaf(call); scratch.Type() == fw::varEmpty) {
            // QuietCallScalar counts the calls it takes itself, in a count
            // of its own: one whose address it takes stays in memory.
            int32_t deeper = 0;
            scratch = QuietCallScalar(call, deeper, kQuietCallDepth);
            if (scratch.Type() == fw::varEmpty) return static_cast<const TScalar*>(nullptr);
            steps += deeper;
            return static_cast<const TScalar*>(&scratch);
        }
        ++steps;
        return static_cast<const TScalar*>(&scratch);
    } else {
        return QuietValueAt<S>(node, steps);
    }
}

// The truth of a condition that is a call of the operator on constants,
// variables, elements, comparisons (of AND and OR) and operator calls (of
// comparisons) that come quietly, where the call completes quietly and its
// value is a Boolean: false, with nothing done, otherwise.
// Owed calls completed before the condition and not yet counted (a loop's
// BEGIN) are counted with it, as they complete quietly too.
template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline bool QuietTruth(TFuncExpr& node, bool& yes, int32_t owed = 0) noexcept {
    if (TPlanAccess::Get(node) != &TBinaryPlan<Op, A, B>::Run) [[unlikely]]
        return false;
    int32_t steps = 1 + owed;
    TConditionSlot<A> scratchA;
    TConditionSlot<B> scratchB;
    const auto* a = QuietConditionOperand<Op, A>(InlineArg(node, 0), steps, scratchA);
    if (!a) return false;
    const auto* b = QuietConditionOperand<Op, B>(InlineArg(node, 1), steps, scratchB);
    if (!b) return false;
    const int32_t left = QuietCountdown(steps);
    if (!left) return false;
    TScalar value;
    if (!Op::Fast(*a, *b, value) || value.Type() != fw::varBoolean) return false;
    yes = value.BoolValue();
    SetCountdown(left);
    return true;
}

// An operator call evaluated within the evaluator of the call that takes its
// value, as its own evaluator would: while the operator's node has chosen
// that evaluator, which it does at its first evaluation and again after an
// AddArg.
template <class Op, TShape A, TShape B>
[[SCRIPT_ALWAYS_INLINE]] inline void Fused(TFuncExpr& node, Variant& result) {
    if (TPlanAccess::Get(node) == &TBinaryPlan<Op, A, B>::Run) [[likely]]
        TBinaryPlan<Op, A, B>::template Evaluate<false>(node, result);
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

// The same for the comparisons, and for AND and OR, apart: the evaluators
// of loops instantiate the two in files of their own.
template <template <class, TShape, TShape> class Plan>
TPlan ForComparison(const TExpr* value) noexcept {
    if (value->Kind() != TExprKind::Func) return nullptr;
    const auto& node = static_cast<const TFuncExpr&>(*value);
    const TFunction* f = node.Function.get();
    if (dynamic_cast<const TLessFunc*>(f)) return ForOperands<TCompareOp<TLess>, Plan>(node);
    if (dynamic_cast<const TLessEqualFunc*>(f)) return ForOperands<TCompareOp<TLessEqual>, Plan>(node);
    if (dynamic_cast<const TGreaterFunc*>(f)) return ForOperands<TCompareOp<TGreater>, Plan>(node);
    if (dynamic_cast<const TGreaterEqualFunc*>(f)) return ForOperands<TCompareOp<TGreaterEqual>, Plan>(node);
    if (dynamic_cast<const TEqualFunc*>(f)) return ForOperands<TCompareOp<TEqual>, Plan>(node);
    if (dynamic_cast<const TUnEqualFunc*>(f)) return ForOperands<TCompareOp<TUnEqual>, Plan>(node);
    return nullptr;
}
template <template <class, TShape, TShape> class Plan>
TPlan ForLogic(const TExpr* value) noexcept {
    if (value->Kind() != TExprKind::Func) return nullptr;
    const auto& node = static_cast<const TFuncExpr&>(*value);
    const TFunction* f = node.Function.get();
    if (dynamic_cast<const TAndFunc*>(f)) return ForOperands<TAndOp, Plan>(node);
    if (dynamic_cast<const TOrFunc*>(f)) return ForOperands<TOrOp, Plan>(node);
    return nullptr;
}
template <template <class, TShape, TShape> class Plan>
TPlan ForCondition(const TExpr* value) noexcept {
    if (TPlan plan = ForComparison<Plan>(value)) return plan;
    return ForLogic<Plan>(value);
}

template <class Op, TShape A>
void UnaryPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        TSlot<RunsCode(A)> slot;
        const Variant* a = &Operand<A, Op::kParam>(InlineArg(node, 0), function, 1, slot);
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
inline bool AllStatements(const TFuncExpr& node, size_t first, TArgType t) noexcept {
    for (size_t i = first; i < node.Args.size(); ++i)
        if (!SettledChecksPass(node, i, t)) return false;
    return true;
}

// BEGIN's evaluator, which the evaluators that run statements run in place.
void BeginPlan(TFuncExpr& node, Variant& result);

// The statements are calls, which guard themselves; each one's value is
// dropped before the next runs. BEGIN's own completion is left to RunBegin.
[[SCRIPT_ALWAYS_INLINE]] inline void RunBeginStatements(TFuncExpr& node, Variant& result) {
    result.Clear();
    for (const auto& statement : node.Args) {
        EvalCall(*static_cast<TFuncExpr*>(statement.get()), result);
        result.Clear();
    }
}
[[SCRIPT_ALWAYS_INLINE]] inline void RunBegin(TFuncExpr& node, Variant& result) {
    RunBeginStatements(node, result);
    CompleteCall(node.Position);
}

// A statement of a loop, which is often a BEGIN: that in place of a call of its
// evaluator, any other by its own.
[[SCRIPT_ALWAYS_INLINE]] inline void RunStatement(TFuncExpr& statement, Variant& result) {
    if (TPlanAccess::Get(statement) == &BeginPlan)
        RunBegin(statement, result);
    else
        EvalCall(statement, result);
}

// A loop's statements from the first, each in scratch, dropped before the next.
[[SCRIPT_ALWAYS_INLINE]] inline void Statements(TFuncExpr& node, Variant& scratch, size_t first = 1) {
    const size_t count = node.Args.size();
    for (size_t i = first; i < count; ++i) {
        scratch.Clear();
        RunStatement(*static_cast<TFuncExpr*>(Arg(node, i)), scratch);
    }
}

inline bool Truth(const Variant& v) { return v.Type() == fw::varBoolean ? v.BoolValue() : fw::VarToBool(v); }

}  // namespace Script::plans
