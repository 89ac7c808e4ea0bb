// The evaluators of IF, WHILE, REPEAT and FOR, with their conditions
// evaluated within their own evaluators.

#include "Script/builtins/Plans.h"

namespace Script {

namespace {

using namespace plans;
using fw::Variant;
using TPlan = TFuncExpr::TPlan;

constexpr TArgType kBranch = atFunc | atAll;

// IF's arguments: with ELSE three, in a room of their own, else two inline,
// as the evaluator was chosen for.
template <bool HasElse>
[[SCRIPT_ALWAYS_INLINE]] inline TExpr* IfArg(TFuncExpr& node, size_t i) noexcept {
    return HasElse ? node.Args.Spilled(i).get() : InlineArg(node, i);
}

// IF's part once its condition is taken: the branch it chooses, which
// guards itself, and IF's own completion. The branch's value is dropped, as
// BEGIN drops its statements' values; taking it in result, not in a slot of
// its own, leaves the evaluator no value on its stack to destroy.
template <bool HasElse>
[[SCRIPT_ALWAYS_INLINE]] inline void Branch(TFuncExpr& node, bool yes, Variant& result) {
    result.Clear();
    if (yes)
        EvalCall(*static_cast<TFuncExpr*>(IfArg<HasElse>(node, 1)), result);
    else if constexpr (HasElse)
        EvalCall(*static_cast<TFuncExpr*>(IfArg<HasElse>(node, 2)), result);
    result.Clear();
    CompleteCall(node.Position);
}

template <TShape C, bool HasElse>
[[gnu::noinline]] void GuardedIf(TFuncExpr& node, Variant& result) {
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

// A Boolean condition that comes quietly is taken in place.
template <TShape C, bool HasElse>
void IfPlan(TFuncExpr& node, Variant& result) {
    if (const Variant* condition = QuietOperand<C, atBoolean>(IfArg<HasElse>(node, 0)))
        if (condition->Type() == fw::varBoolean) [[likely]]
            return Branch<HasElse>(node, condition->BoolValue(), result);
    GuardedIf<C, HasElse>(node, result);
}

template <bool HasElse>
struct TIfOn {
    // IF on an operator call: the condition's truth taken quietly where it
    // can be, else the condition evaluated within IF's evaluator, where it
    // guards itself; a value of another kind than Boolean converts under
    // IF's guard.
    template <class Op, TShape A, TShape B>
    struct Plan {
        static void Run(TFuncExpr& node, Variant& result) {
            bool yes;
            if (QuietTruth<Op, A, B>(*static_cast<TFuncExpr*>(IfArg<HasElse>(node, 0)), yes)) [[likely]]
                return Branch<HasElse>(node, yes, result);
            General(node, result);
        }
        [[gnu::noinline, SCRIPT_FLATTEN]] static void General(TFuncExpr& node, Variant& result) {
            Variant slot;
            Fused<Op, A, B>(*static_cast<TFuncExpr*>(Arg(node, 0)), slot);
            bool yes;
            if (slot.Type() == fw::varBoolean) [[likely]]
                yes = slot.BoolValue();
            else
                GuardedAt(node.Position, [&] { yes = Truth(slot); });
            slot.Clear();
            Branch<HasElse>(node, yes, result);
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

[[SCRIPT_ALWAYS_INLINE]] inline void Statements(TFuncExpr& node, Variant& scratch, size_t first = 1) {
    const size_t count = node.Args.size();
    for (size_t i = first; i < count; ++i) {
        scratch.Clear();
        RunStatement(*static_cast<TFuncExpr*>(Arg(node, i)), scratch);
    }
}

// WHILE or REPEAT with the condition the evaluator chose.
template <bool Repeat, class TCondition>
[[SCRIPT_ALWAYS_INLINE]] inline void RunLoop(TFuncExpr& node, Variant& result, TCondition condition) {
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
            auto& condition = *static_cast<TFuncExpr*>(Arg(node, 0));
            bool yes;
            if (QuietTruth<Op, A, B>(condition, yes)) [[likely]]
                return yes;
            Fused<Op, A, B>(condition, scratch);
            return Truth(scratch);
        }
        [[SCRIPT_FLATTEN]] static void Run(TFuncExpr& node, Variant& result) {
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

// Begin: whether the single statement was a BEGIN when the evaluator was
// chosen, which then runs in place while it stays one.
template <bool Begin>
[[SCRIPT_FLATTEN]] void ForPlan(TFuncExpr& node, Variant& result) {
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
                if constexpr (Begin)
                    RunStatement(statement, scratch);
                else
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
    const bool begin = node.Args.size() == 5 && dynamic_cast<const TBeginFunc*>(
                                                     static_cast<const TFuncExpr&>(*node.Args[4]).Function.get());
    return begin ? &ForPlan<true> : &ForPlan<false>;
}


}  // namespace

TPlan TArrayFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TElementFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTypeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIfFunc::Plan(const TFuncExpr& node) const { return SelectIf<false>(node); }
TPlan TIfElseFunc::Plan(const TFuncExpr& node) const { return SelectIf<true>(node); }
TPlan TWhileFunc::Plan(const TFuncExpr& node) const { return SelectLoop<false>(node); }
TPlan TRepeatFunc::Plan(const TFuncExpr& node) const { return SelectLoop<true>(node); }
TPlan TForFunc::Plan(const TFuncExpr& node) const { return SelectFor(node); }

}  // namespace Script
