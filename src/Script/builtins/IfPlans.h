#pragma once
// The evaluators of IF, with or without ELSE, with their conditions
// evaluated within their own evaluators. Each kind of IF instantiates them
// in a file of its own (IfPlans.cpp, IfElsePlans.cpp): every operator and
// operand shape of a condition makes its own, and one file for both was
// the build's slowest.

#include "Script/builtins/Plans.h"

namespace Script::plans {

// Each file that includes this has copies of its own, as a file's own
// evaluators are, so that the calls between them stay direct.
namespace {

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
// The truth is tested before result is cleared, which may call: an IF
// without ELSE whose condition fails then needs no frame.
template <bool HasElse>
[[SCRIPT_ALWAYS_INLINE]] inline void Branch(TFuncExpr& node, bool yes, Variant& result) {
    if (yes) {
        result.Clear();
        EvalCall(*static_cast<TFuncExpr*>(IfArg<HasElse>(node, 1)), result);
    } else if constexpr (HasElse) {
        result.Clear();
        EvalCall(*static_cast<TFuncExpr*>(IfArg<HasElse>(node, 2)), result);
    }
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

}  // namespace

}  // namespace Script::plans
