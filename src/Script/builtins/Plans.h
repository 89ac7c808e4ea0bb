#pragma once
// What the tree's evaluators of the built-ins' calls share: operand shapes,
// the operators' fast paths and the operator evaluators, one per operator
// and pair of operand shapes. The evaluators handle the common kinds of
// values themselves and hand every other case to the built-in's own body,
// so results and errors are the body's; what the call protocol checks, they
// check in the same order with the same messages (core/Evaluator.h).
// OperatorPlans.cpp, SetPlans.cpp, IfPlans.cpp, LoopPlans.cpp and ForPlans.cpp
// choose them. Loops run as flat code (code/), which computes what these
// compute without a call per operator; these are the tree's way, for
// statements outside loops and what the code hands back.

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Script/builtins/Builtins.h"
#include "Script/code/Code.h"
#include "Script/code/Rules.h"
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

[[SCRIPT_ALWAYS_INLINE]] inline bool BothInt(const auto& a, const auto& b) noexcept {
    return a.Type() == fw::varInteger && b.Type() == fw::varInteger;
}
[[SCRIPT_ALWAYS_INLINE]] inline bool PlainNumber(const auto& v) noexcept {
    return v.Type() == fw::varInteger || v.Type() == fw::varDouble;
}
[[SCRIPT_ALWAYS_INLINE]] inline double AsDouble(const auto& v) noexcept {
    return v.Type() == fw::varInteger ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

template <TArgType Param, TArgType Result>
struct TOpFlags {
    static constexpr TArgType kParam = Param;
    static constexpr TArgType kResult = Result;
};

// The operators of the flat code's table (code/Operations.h), each with its
// row's flags and bodies: one fast path per kind of operator, by the same
// rules as the flat code's (code/Rules.h). Body(x, y) is the row's Integer
// (or Boolean) body, DoubleBody(x, y) its Double body.
template <class Kind>
struct TKindFast {
    // The table's rules for the kind (code/Rules.h): two Integers by the
    // Integer body, two numbers of which one is a Double by the Double body.
    using R = code::TRules<Kind>;
    static bool Fast(const Variant& a, const Variant& b, Variant& r, auto body, auto doubleBody) noexcept {
        if (BothInt(a, b)) [[likely]] {
            const int32_t x = a.IntValue(), y = b.IntValue();
            if (!R::IntFits(x, y)) return false;
            SetAs<R::OfInts::kType>(r, body(x, y));
            return true;
        }
        if constexpr (R::kDoubles) {
            if (!PlainNumber(a) || !PlainNumber(b)) return false;
            const double x = AsDouble(a), y = AsDouble(b);
            const auto v = doubleBody(x, y);
            if (!R::DoubleFits(x, y, v)) return false;
            SetAs<R::OfDoubles::kType>(r, v);
            return true;
        } else {
            return false;
        }
    }
    template <fw::TVarType T>
    static void SetAs(Variant& r, auto v) noexcept {
        if constexpr (T == fw::varInteger)
            r.SetInt(v);
        else if constexpr (T == fw::varDouble)
            r.SetDouble(v);
        else
            r.SetBool(v);
    }
};
template <>
struct TKindFast<code::Logic> {
    static bool Fast(const Variant& a, const Variant& b, Variant& r, auto body, auto) noexcept {
        if (a.Type() != fw::varBoolean || b.Type() != fw::varBoolean) return false;
        r.SetBool(body(a.BoolValue(), b.BoolValue()));
        return true;
    }
};
template <>
struct TKindFast<code::Not> {
    static bool Fast(const Variant& a, Variant& r, auto body, auto) noexcept {
        if (a.Type() != fw::varBoolean) return false;
        r.SetBool(body(a.BoolValue(), false));
        return true;
    }
};
template <>
struct TKindFast<code::Neg> {
    static bool Fast(const Variant& a, Variant& r, auto body, auto doubleBody) noexcept {
        if (a.Type() == fw::varInteger) {
            r.SetInt(body(a.IntValue(), 0));
            return true;
        }
        if (a.Type() != fw::varDouble) return false;
        r.SetDouble(doubleBody(a.DoubleValue(), 0.0));
        return true;
    }
};

// The operator of role R: its row's flags, and its kind's fast path on its
// row's bodies.
template <code::TRole R>
struct TRowOp;
#define SCRIPT_TREE_ROW_OP(name, symbol, kind, param, result, intBody, doubleBody)                          \
    template <>                                                                                           \
    struct TRowOp<code::TRole::name> : TOpFlags<param, result> {                                          \
        static constexpr auto kBody = []([[maybe_unused]] auto x, [[maybe_unused]] auto y) { return intBody; };           \
        static constexpr auto kDoubleBody = []([[maybe_unused]] auto x, [[maybe_unused]] auto y) { return doubleBody; };  \
        template <typename... T>                                                                          \
        [[SCRIPT_ALWAYS_INLINE]] static bool Fast(T&&... operands) noexcept {                             \
            return TKindFast<code::kind>::Fast(std::forward<T>(operands)..., kBody, kDoubleBody);          \
        }                                                                                                 \
    };
SCRIPT_CODE_OPERATORS(SCRIPT_TREE_ROW_OP)
#undef SCRIPT_TREE_ROW_OP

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
// Operator calls: one evaluator per operator, which tells its operands'
// shapes apart as it takes them. Loops run as flat code, so these serve
// statements outside loops and what the code hands back: one evaluator per
// pair of shapes would multiply the library's size for little.

// An operand's value as Fetch takes it for the node's shape.
template <TArgType T>
[[SCRIPT_ALWAYS_INLINE]] inline const Variant& AnyOperand(TExpr* node, const TFunction& function, int argument,
                                                        Variant& slot) {
    switch (node->Kind()) {
        case TExprKind::Const: return Fetch<TShape::Const, T>(node, function, argument, slot);
        case TExprKind::Var: return Fetch<TShape::Var, T>(node, function, argument, slot);
        // The kind the call declares was checked when the evaluator was chosen.
        case TExprKind::Func: return Fetch<TShape::Call, T>(node, function, argument, slot);
        case TExprKind::Array: return Fetch<TShape::Elem, T>(node, function, argument, slot);
        default: return Fetch<TShape::Other, T>(node, function, argument, slot);
    }
}

template <class Op>
void BinaryPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        TExpr* left = InlineArg(node, 0);
        TExpr* right = InlineArg(node, 1);
        Variant slotA, slotB;
        const Variant* a = &AnyOperand<Op::kParam>(left, function, 1, slotA);
        // A variable's value may change while the right operand is taken.
        if (left->Kind() == TExprKind::Var && RunsCode(ShapeOf(right))) {
            slotA = *a;
            a = &slotA;
        }
        const Variant* b = &AnyOperand<Op::kParam>(right, function, 2, slotB);
        if (!Op::Fast(*a, *b, result)) [[unlikely]]
            RunBody(function, {a, b}, result);
        AfterCall();
    });
}

// The evaluator of the operator call node, or null where the node keeps
// the protocol.
template <class Op>
TPlan SelectBinary(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, Op::kResult, {Op::kParam, Op::kParam}) || node.Args.size() != 2 ||
        !SettledChecksPass(node, 0, Op::kParam) || !SettledChecksPass(node, 1, Op::kParam))
        return nullptr;
    return &BinaryPlan<Op>;
}

template <class Op>
void UnaryPlan(TFuncExpr& node, Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        Variant slot;
        const Variant* a = &AnyOperand<Op::kParam>(InlineArg(node, 0), function, 1, slot);
        if (!Op::Fast(*a, result)) [[unlikely]]
            RunBody(function, {a}, result);
        AfterCall();
    });
}

template <class Op>
TPlan SelectUnary(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, Op::kResult, {Op::kParam}) || node.Args.size() != 1 ||
        !SettledChecksPass(node, 0, Op::kParam))
        return nullptr;
    return &UnaryPlan<Op>;
}

// The completion of the call at position after its work: AfterCall, under
// the call's guard where it pumps or reaches a checkpoint.
[[SCRIPT_ALWAYS_INLINE]] inline void CompleteCall(int32_t position) {
    if (CountQuietly(1)) [[likely]]
        return;
    GuardedAt(position, [] { AfterCall(); });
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
