// The evaluators of the statements in a watched run (core/Debugging.h):
// the call protocol, one level deeper, its bodies (ControlFlow.cpp) passing
// each statement they run through the hook.

#include <vector>

#include "Script/builtins/Builtins.h"
#include "Script/core/Debugging.h"
#include "Script/core/Evaluator.h"

namespace Script::debug {

namespace {

struct TNested {
    TWatchedRun& run;
    explicit TNested(TWatchedRun& r) noexcept : run(r) { ++run.Depth; }
    ~TNested() { --run.Depth; }
    TNested(const TNested&) = delete;
    TNested& operator=(const TNested&) = delete;
};

// A node keeps its evaluator from one run to the next: one chosen for a
// watched run that another runs watches nothing.
void WatchedBlockPlan(TFuncExpr& node, fw::Variant& result) {
    TWatchedRun* run = tWatchedRun;
    if (!run) return eval::ReferencePlan(node, result);
    TNested nested(*run);
    eval::ReferencePlan(node, result);
}

// IF: the protocol evaluates the condition before the body runs, so it
// starts here, before the protocol's settled checks, which fail only for a
// tree a host built wrong.
void WatchedIfPlan(TFuncExpr& node, fw::Variant& result) {
    TWatchedRun* run = tWatchedRun;
    if (!run) return eval::ReferencePlan(node, result);
    TNested nested(*run);
    struct TCondition {
        TWatchedRun& run;
        ~TCondition() { run.EndCondition(); }
    } condition{*run};
    GuardedAt(node.Position, [&] {
        if (!node.Args.empty() && node.Args[0]->Kind() == TExprKind::Func) {
            auto& test = static_cast<TFuncExpr&>(*node.Args[0]);
            if (std::chrono::nanoseconds* time = run->Start(test)) {
                run->OpenCondition = time;
                run->ConditionStart = TClock::now();
            }
        }
    });
    eval::ReferencePlan(node, result);
}

}  // namespace

TFuncExpr::TPlan StatementPlan(const TFuncExpr& node) noexcept {
    const TFunction* function = node.Function.get();
    if (dynamic_cast<const TIfFunc*>(function) || dynamic_cast<const TIfElseFunc*>(function)) return &WatchedIfPlan;
    if (dynamic_cast<const TBeginFunc*>(function) || dynamic_cast<const TWhileFunc*>(function) ||
        dynamic_cast<const TRepeatFunc*>(function) || dynamic_cast<const TForFunc*>(function))
        return &WatchedBlockPlan;
    return nullptr;
}

void RechooseStatementPlans(TFuncExpr& root) {
    std::vector<TExpr*> pending{&root};
    while (!pending.empty()) {
        TExpr* node = pending.back();
        pending.pop_back();
        if (node->Kind() == TExprKind::Array) {
            if (TExpr* index = static_cast<TArrayExpr*>(node)->Index.get()) pending.push_back(index);
            continue;
        }
        if (node->Kind() != TExprKind::Func) continue;
        auto& call = static_cast<TFuncExpr&>(*node);
        // A packed statement is built, and chooses, for each run.
        if (IsPackedStatement(call)) continue;
        if (StatementPlan(call)) TPlanAccess::Set(call, &eval::ChoosePlan);
        for (const auto& arg : call.Args)
            if (arg) pending.push_back(arg.get());
    }
}

}  // namespace Script::debug
