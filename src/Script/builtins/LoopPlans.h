#pragma once
// The evaluators of WHILE and REPEAT, with their conditions evaluated
// within their own evaluators. Each loop instantiates them in a file of its
// own (WhilePlans.cpp, RepeatPlans.cpp), those on AND and OR in two more:
// every operator and operand shape of a condition makes its own, and one
// file for both loops was the build's slowest.

#include "Script/builtins/CodeRoles.h"
#include "Script/builtins/Plans.h"

namespace Script::plans {

// The loops on AND and OR, made in files of their own (WhileLogicPlans.cpp,
// RepeatLogicPlans.cpp), as one file for every condition was the build's
// slowest: null for another condition.
TPlan SelectWhileOnLogic(const TExpr* condition) noexcept;
TPlan SelectRepeatOnLogic(const TExpr* condition) noexcept;

// Each file that includes this has copies of its own, as a file's own
// evaluators are, so that the calls between them stay direct.
namespace {

constexpr TArgType kCondition = atFunc | atBoolean;

inline bool Condition(TFuncExpr& node, Variant& scratch) {
    EvalCall(*static_cast<TFuncExpr*>(Arg(node, 0)), scratch);
    return Truth(scratch);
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

// The loop's statements where a BEGIN among them runs in place, the last
// one leaving its own completion to the condition that follows: the BEGIN
// whose completion is owed, or null.
[[SCRIPT_ALWAYS_INLINE]] inline TFuncExpr* StatementsOwing(TFuncExpr& node, Variant& scratch) {
    const size_t count = node.Args.size();
    for (size_t i = 1; i < count; ++i) {
        scratch.Clear();
        auto& statement = *static_cast<TFuncExpr*>(Arg(node, i));
        if (TPlanAccess::Get(statement) == &BeginPlan) {
            RunBeginStatements(statement, scratch);
            if (i + 1 == count) return &statement;
            CompleteCall(statement.Position);
        } else {
            EvalCall(statement, scratch);
        }
    }
    return nullptr;
}

// The same for a loop of one statement, whose two arguments sit in the list
// itself: no loop over the statements.
[[SCRIPT_ALWAYS_INLINE]] inline TFuncExpr* OneStatementOwing(TFuncExpr& node, Variant& scratch) {
    scratch.Clear();
    auto& statement = *static_cast<TFuncExpr*>(InlineArg(node, 1));
    if (TPlanAccess::Get(statement) == &BeginPlan) {
        RunBeginStatements(statement, scratch);
        return &statement;
    }
    EvalCall(statement, scratch);
    return nullptr;
}

// A loop's statements, in either way; the count is read at every pass, as
// a statement's host code may have added one.
[[SCRIPT_ALWAYS_INLINE]] inline TFuncExpr* PassOwing(TFuncExpr& node, Variant& scratch) {
    return node.Args.size() == 2 ? OneStatementOwing(node, scratch) : StatementsOwing(node, scratch);
}

template <bool Repeat>
struct TLoopOn {
    // WHILE or REPEAT on an operator call: the condition evaluated within
    // the loop's evaluator. A BEGIN that ends the statements completes with
    // the condition where both complete quietly, as nothing can tell the
    // two completions apart then; else it completes first, then the
    // condition is taken the general way.
    template <class Op, TShape A, TShape B>
    struct Plan {
        static bool Condition(TFuncExpr& condition, Variant& scratch, TFuncExpr* owed) {
            bool yes;
            if (QuietTruth<Op, A, B>(condition, yes, owed != nullptr)) [[likely]]
                return yes;
            if (owed) CompleteCall(owed->Position);
            Fused<Op, A, B>(condition, scratch);
            return Truth(scratch);
        }
        [[SCRIPT_FLATTEN]] static void Run(TFuncExpr& node, Variant& result) {
            GuardedAt(node.Position, [&] {
                result.Clear();
                Variant scratch;
                TFuncExpr* owed = nullptr;
                // An argument added later goes to the end of the list: the
                // condition stays the node it is.
                auto& condition = *static_cast<TFuncExpr*>(Arg(node, 0));
                if constexpr (Repeat) {
                    do owed = PassOwing(node, scratch);
                    while (!Condition(condition, scratch, owed));
                } else {
                    while (Condition(condition, scratch, owed)) owed = PassOwing(node, scratch);
                }
                AfterCall();
            });
        }
    };
};

// The tree's own evaluator of the loop, where it has one.
template <bool Repeat>
TPlan SelectTreeLoop(const TFuncExpr& node) noexcept {
    if (!HasSignature(*node.Function, atVoid, {kCondition, kStatements}) || node.Args.empty() ||
        !SettledChecksPass(node, 0, kCondition) || !AllStatements(node, 1, kStatements))
        return nullptr;
    const TExpr* condition = node.Args[0].get();
    if (TPlan plan = ForComparison<TLoopOn<Repeat>::template Plan>(condition)) return plan;
    if (TPlan plan = Repeat ? SelectRepeatOnLogic(condition) : SelectWhileOnLogic(condition)) return plan;
    return &LoopPlan<Repeat>;
}

template <bool Repeat>
TPlan SelectLoop(const TFuncExpr& node) noexcept {
    TPlan tree = SelectTreeLoop<Repeat>(node);
    if (tree && FlatCode()) return Repeat ? &RepeatCodePlan : &WhileCodePlan;
    return tree;
}

}  // namespace

}  // namespace Script::plans
