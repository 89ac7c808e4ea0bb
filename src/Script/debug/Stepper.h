#pragma once
// Breakpoints and stepping on the statement hook: the stepper answers, for
// each statement a run is about to run, whether the host should pause
// there. It holds what a debugger session knows (the breakpoints, the way
// the host asked to go on, the depth it paused at); the host keeps it and
// calls ShouldStop from its hook:
//
//   Script::TStepper stepper(script.Text(), *script.Tree());
//   stepper.SetBreakpoint(12);
//   script.SetStatementHook([&](const Script::TStatementEvent& event) {
//       if (stepper.ShouldStop(event)) AskTheUser(stepper);  // Step(), Next(), ...
//       return Script::TStatementAction::Continue;
//   });
//
// Lines and columns follow TScript::LineOfPos and ColOfPos (a memo of the
// text's lines), so a breakpoint's line is the line an editor's caret
// shows; the stepper's own lines count from 1, as people and editors
// number them.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Script/debug/Debug.h"
#include "Script/framework/Memo.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncExpr;

// TScript::LineOfPos and ColOfPos for a memo holding the text's lines.
int LineOfPosition(const std::string& text, int position);
int ColumnOfPosition(const std::string& text, int position);

// Where a statement starts in the text: the first position along its chain
// of first arguments. A call node's own position is where its parser put
// it, which for an IF is the token after its THEN part; the condition, and
// for an assignment its variable, come first in the text. -1 when no node
// on the chain has a position.
int32_t StatementStart(const TFuncExpr& statement) noexcept;

// The statements below root that the hook reports, depth first in the
// order of the tree's arguments (so a statement's enclosing ones are the
// last seen at each smaller depth, as in a run; a REPEAT's condition comes
// before its statements), each with the depth the hook gives it: the statements of the script and of each BEGIN,
// the condition and the parts of IF and WHILE, the condition and the
// statements of REPEAT, the body of FOR. Only calls are statements; a
// condition that is a variable or a constant is not.
void ForEachStatement(const TFuncExpr& root, const std::function<void(const TFuncExpr& statement, int depth)>& visit);

class TStepper {
public:
    // The text of the script and its compiled tree: the tree tells on which
    // lines statements start. Nothing of either is kept.
    TStepper(const std::string& text, const TFuncExpr& tree);

    // A breakpoint pauses at the first statement that starts on the line
    // (1-based), each time it is reached. False, and nothing set, where no
    // statement starts on the line.
    bool SetBreakpoint(int line);
    // Whether a statement starts on the line, where SetBreakpoint succeeds.
    bool HasStatement(int line) const { return firstStarts_.count(line) != 0; }
    void ClearBreakpoint(int line);
    void ClearBreakpoints();
    std::vector<int> Breakpoints() const;  // in order of line

    // How the run goes on after a pause. Each holds until the next pause;
    // a new stepper continues.
    void Continue();  // to the next breakpoint
    void Step();      // to the next statement
    void Next();      // to the next statement at the depth of the pause or above
    void Finish();    // to the next statement above the depth of the pause

    // Called from the hook before each statement: true where the host
    // should pause. Remembers the statement and its depth.
    bool ShouldStop(const TStatementEvent& event);
    // Whether the last statement ShouldStop saw is where a breakpoint
    // pauses (whatever else would have paused there).
    bool AtBreakpoint() const noexcept { return atBreakpoint_; }

    // The statements that enclose the last one ShouldStop saw, outermost
    // first, that one last; valid while it runs (during a pause).
    const std::vector<const TFuncExpr*>& Where() const noexcept { return chain_; }
    // The 1-based line of a position, 0 when it is on no line.
    int LineOf(int32_t position) const noexcept;
    int ColumnOf(int32_t position) const noexcept;

private:
    enum class TMode { Continue, Step, Next, Finish };

    fw::TLinePlaces places_;
    // 1-based line -> start of its first statement, for the lines that have one.
    std::unordered_map<int, int32_t> firstStarts_;
    // Breakpoints: start of the statement -> line.
    std::unordered_map<int32_t, int> breakpoints_;
    TMode mode_ = TMode::Continue;
    int pausedDepth_ = 0;
    bool atBreakpoint_ = false;
    std::vector<const TFuncExpr*> chain_;
};

}  // namespace Script

SCRIPT_API_END
