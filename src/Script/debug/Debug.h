#pragma once
// Watching a script run: a statement hook that a host's debugger or tracer
// is called through before each statement, and a profile of the counts and
// times of the statements a run ran (coverage, per line).
//
// A run of a script with neither a hook nor a profile runs as it would
// without this interface: the engine looks for them once per Execute, and
// the evaluators it chooses for such a run carry no test for them.
//
// While a hook or a profile is attached, the script's statements (BEGIN,
// IF, WHILE, REPEAT, FOR and the script itself) run by the call protocol on
// the tree, never as flat code, so that each of them passes through the
// hook; the expressions inside keep their own evaluators. Results,
// messages, positions, steps and pumps are the same as without.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncExpr;
class TFunction;
class TScript;

// What the statement hook sees, before a statement runs.
struct TStatementEvent {
    // The statement's node: its Position, Function and Args. Each statement
    // of the script and of every BEGIN block, and each body and condition
    // of IF, WHILE, REPEAT and FOR. Valid during the call only: a long
    // script's packed statements are built for the run and let go after.
    const TFuncExpr& Statement;
    // Statement nesting: 0 for the script's own statements, one more inside
    // each BEGIN, IF, WHILE, REPEAT or FOR (its body and its condition).
    int Depth;
    // The running script: read its variables (Variables, GetVar,
    // FindDataItem). Read only; see TStatementHook.
    TScript& Script;
};

enum class TStatementAction { Continue, Stop };

// Called before each statement of each run of the script it is set on, on
// the thread that runs it (which may be any thread the host runs scripts
// on). It may block there: a debugger's host pauses by waiting in the hook
// for its user's command, and a Terminate from another thread meanwhile
// takes effect at the run's next completed call once the hook returns.
//
// Stop ends the run with ERuntimeAbort "Script stopped by the debugger" at
// the statement's position (an ERuntimeError, which nothing in the script
// can take for a value). What the hook throws ends the run the way host
// code run by the message pump does: an ERuntimeError as itself marked as
// ending the run, a framework or standard exception with its message at
// the statement's position, running out of memory as out of memory; other
// exception types pass through untouched.
//
// The hook may read the script's variables and the statement's node, and
// run other scripts. It may not Compile or Execute this script, change its
// tree (AddArg) or its variables, or set or clear its hook or profile:
// Compile, Execute and the setters refuse while the script runs.
using TStatementHook = std::function<TStatementAction(const TStatementEvent&)>;

// The counts and times of the statements the runs of a script ran, while
// the profile is set on it (TScript::SetProfile). Every run adds to it
// until Clear. Written by the thread that runs the script: read it between
// runs, or from that thread (a statement hook) during one.
class SCRIPT_API TProfile {
public:
    struct TStatementCounts {
        // The statement's node while the tree that holds it lasts; null for
        // a long script's packed statement, which is built again for each
        // run (its Position still names it).
        const TFuncExpr* Statement;
        int32_t Position;
        uint64_t Count;                 // times it started
        std::chrono::nanoseconds Time;  // inclusive: its statements' time is part of it
    };

    // Every statement that ran, in order of position.
    std::vector<TStatementCounts> Statements() const;
    // Line (1-based; TScript::LineOfPos + 1 in the memo that holds text)
    // -> how many times the line ran: the count of the statement that ran
    // most of those whose text starts on it (StatementStart: an IF's line
    // is its condition's), as gcov counts a line; for the lines where some
    // statement ran, in order of line.
    std::vector<std::pair<int, uint64_t>> LineCounts(const std::string& text) const;
    // The time the runs took, from the start of their first statement to
    // the end of their last.
    std::chrono::nanoseconds RunTime() const noexcept { return runTime_; }
    void Clear() noexcept;

    // Where a run records: a statement starts (its node not kept where it
    // is transient, a packed statement's), and the place its inclusive time
    // adds to; a run's time.
    std::chrono::nanoseconds& CountStart(const TFuncExpr& statement, bool transient);
    void AddRunTime(std::chrono::nanoseconds time) noexcept { runTime_ += time; }

private:
    struct TEntry {
        const TFuncExpr* Statement = nullptr;
        int32_t Start = -1;  // where the statement's text starts
        uint64_t Count = 0;
        std::chrono::nanoseconds Time{0};
    };
    // By position, then descriptor: a packed statement built again for
    // another run is the same statement.
    std::map<std::pair<int32_t, const TFunction*>, TEntry> entries_;
    std::chrono::nanoseconds runTime_{0};
};

}  // namespace Script

SCRIPT_API_END
