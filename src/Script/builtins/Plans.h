#pragma once
// What the evaluators of the built-ins' calls share: operand shapes, the
// operators' fast paths, the operator evaluators and their fusion into the
// evaluator of the call that takes the operator's value. The evaluators
// handle the common kinds of values themselves and hand every other case to
// the built-in's own body, so results and errors are the body's; what the
// call protocol checks, they check in the same order with the same messages
// (core/Evaluator.h). OperatorPlans.cpp, SetPlans.cpp and ControlPlans.cpp
// choose them.

#include <cmath>
#include <cstdint>
#include <limits>

#include "Script/builtins/Builtins.h"
#include "Script/builtins/ForLoop.h"
#include "Script/core/Evaluator.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

namespace Script::plans {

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
inline bool AllStatements(const TFuncExpr& node, size_t first, TArgType t) noexcept {
    for (size_t i = first; i < node.Args.size(); ++i)
        if (!SettledChecksPass(node, i, t)) return false;
    return true;
}

inline bool Truth(const Variant& v) { return v.Type() == fw::varBoolean ? v.BoolValue() : fw::VarToBool(v); }

}  // namespace Script::plans
