#pragma once
// The engine's side of the debug interface (debug/Debug.h): the state of a
// run that something watches (a statement hook, a profile), on its thread,
// and the one place where a statement starts under it.
//
// Nothing here is on the way of a run that nothing watches: a watched run's
// statement nodes get evaluators of their own when they are chosen
// (StatementPlan), which pass through the watcher; the call protocol's
// statement bodies (ControlFlow.cpp) and the packed statements test the
// thread's state once per statement, as they run only where the tree's
// evaluators do not.
//
// Internal to the library.

#include <chrono>
#include <cstdint>

#include "Script/core/Expr.h"

namespace Script::debug {

using TClock = std::chrono::steady_clock;

// What watches a run: TScript's hook and profile (components). A virtual
// call per statement of a watched run only.
class TStatementWatcher {
public:
    // A statement starts at that depth (transient: a packed statement built
    // for this run alone, whose nodes go after it): the place its inclusive
    // time adds to, or null. May raise what ends the run.
    virtual std::chrono::nanoseconds* Start(const TFuncExpr& statement, int depth, bool transient) = 0;

protected:
    ~TStatementWatcher() = default;
};

struct TWatchedRun {
    explicit TWatchedRun(TStatementWatcher& watcher) noexcept : Watcher(watcher) {}

    std::chrono::nanoseconds* Start(const TFuncExpr& statement) { return Watcher.Start(statement, Depth, Transient); }

    TStatementWatcher& Watcher;
    int Depth = -1;          // of the statements that start now; the script itself is below 0
    bool Transient = false;  // a packed statement built for this run alone runs

    // The condition of an IF, which the call protocol evaluates before the
    // IF's body: it starts with the IF's evaluator and ends where the body
    // starts (or the IF ends).
    std::chrono::nanoseconds* OpenCondition = nullptr;
    TClock::time_point ConditionStart{};
    void EndCondition() noexcept {
        if (!OpenCondition) return;
        *OpenCondition += TClock::now() - ConditionStart;
        OpenCondition = nullptr;
    }
};

// The watched run on this thread, or null: a run that nothing watches sets
// it to null, so that a script run from a watched one's host code is not.
extern constinit thread_local TWatchedRun* tWatchedRun;
inline bool Watching() noexcept { return tWatchedRun != nullptr; }

class TWatchScope {
public:
    explicit TWatchScope(TWatchedRun* run) noexcept : outer_(tWatchedRun) { tWatchedRun = run; }
    ~TWatchScope() { tWatchedRun = outer_; }
    TWatchScope(const TWatchScope&) = delete;
    TWatchScope& operator=(const TWatchScope&) = delete;

private:
    TWatchedRun* outer_;
};

// Whether the node stands for a packed statement, which is watched once it
// is built (TPackedTrees::Run).
bool IsPackedStatement(const TFuncExpr& node) noexcept;

// Runs a statement, watched where a watched run is on: the watcher before,
// then its inclusive time.
template <typename F>
inline void Watched(TExpr& node, F&& body) {
    TWatchedRun* run = tWatchedRun;
    if (!run || node.Kind() != TExprKind::Func) [[likely]]
        return body();
    auto& statement = static_cast<TFuncExpr&>(node);
    if (IsPackedStatement(statement)) return body();
    std::chrono::nanoseconds* time = run->Start(statement);
    if (!time) return body();
    struct TTimer {
        std::chrono::nanoseconds* time;
        TClock::time_point start = TClock::now();
        ~TTimer() { *time += TClock::now() - start; }
    } timer{time};
    body();
}

// The evaluator of a statement node in a watched run (BEGIN, IF, WHILE,
// REPEAT, FOR, the script), or null for any other node.
TFuncExpr::TPlan StatementPlan(const TFuncExpr& node) noexcept;

// Lets the statement nodes below root choose their evaluators again, where
// a run is watched and the one before was not, or the other way round.
void RechooseStatementPlans(TFuncExpr& root);

}  // namespace Script::debug
