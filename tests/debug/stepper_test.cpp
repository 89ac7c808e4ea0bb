// Breakpoints and stepping over real runs: where step, next, finish,
// continue and breakpoints pause, and the walk over the statements that the
// stepper and the profile reports rely on to agree with the hook.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Script/Script.h"

namespace {

using namespace Script;

// Puts CR LF between the lines and none after the last, so a break takes two positions and an
// empty last string leaves the text ending in a break: {"AB", ""} gives AB, CR, LF.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

struct StepCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> breakpoints;
    // What the host does before the run, then at each pause: s step, n
    // next, f finish, c continue. Continue once they run out.
    std::string actions;
    std::vector<std::string> stops;  // line:column of each pause
};

// Runs the script with a stepper on its hook; the places it paused at.
std::vector<std::string> Pauses(const StepCase& c) {
    TFuncs library;
    TScript script(library, Joined(c.lines));
    // Compile comes before the stepper is built, because the stepper takes the tree by
    // dereferencing what Tree() returns.
    script.Compile();
    TStepper stepper(script.Text(), *script.Tree());
    for (int line : c.breakpoints) EXPECT_TRUE(stepper.SetBreakpoint(line)) << line;
    size_t next = 0;
    // Carries out one action and moves on; past the end of the string it continues. For "css" the
    // c is spent before the run, the two s at 1:1 and 1:9, and the pause at 2:1 continues.
    auto act = [&] {
        const char action = next < c.actions.size() ? c.actions[next] : 'c';
        ++next;
        switch (action) {
            case 's': stepper.Step(); break;
            case 'n': stepper.Next(); break;
            case 'f': stepper.Finish(); break;
            default: stepper.Continue(); break;
        }
    };
    // The first action is spent before Execute, so it decides whether the run pauses at the first
    // statement, as s does, or goes on to a breakpoint, as c does.
    act();
    std::vector<std::string> stops;
    script.SetStatementHook([&](const TStatementEvent& event) {
        if (stepper.ShouldStop(event)) {
            const int32_t start = StatementStart(event.Statement);
            stops.push_back(std::to_string(stepper.LineOf(start)) + ":" + std::to_string(stepper.ColumnOf(start)));
            // A runaway case ends instead of hanging.
            if (stops.size() > 50) return TStatementAction::Stop;
            // The next action is given before the hook returns, so that it already governs the
            // event that follows.
            act();
        }
        return TStatementAction::Continue;
    });
    script.Execute();
    return stops;
}

TEST(Stepper, PausesWhereStepNextFinishAndBreakpointsSay) {
    // In the finish case, f at 2:3 leaves the block and pauses at 1:20, the block's second turn.
    // The next f is cut short by the breakpoint at 2:3, and the last one runs out to 5:1.
    const std::vector<StepCase> cases = {
        {"a breakpoint on a line of two statements pauses at the first",
         {"X := 1; Y := 2;", "Z := 3"}, {1}, "c", {"1:1"}},
        {"step goes on to the second statement of the line",
         {"X := 1; Y := 2;", "Z := 3"}, {1}, "css", {"1:1", "1:9", "2:1"}},
        {"step from the start pauses at the first statement",
         {"X := 1;", "Y := 2"}, {}, "ss", {"1:1", "2:1"}},
        {"a breakpoint in a loop body pauses on each turn",
         {"S := 0;", "FOR I := 1 TO 3 DO", "  S := S + I;", "T := S"}, {3}, "c", {"3:3", "3:3", "3:3"}},
        {"next runs a FOR whole",
         {"S := 0;", "FOR I := 1 TO 3 DO", "  S := S + I;", "T := S"}, {}, "snn", {"1:1", "2:1", "4:1"}},
        {"step goes into a FOR's body",
         {"S := 0;", "FOR I := 1 TO 2 DO", "  S := S + I;", "T := S"}, {2}, "cssss",
         {"2:1", "3:3", "3:3", "4:1"}},
        {"next runs a WHILE whole, condition and body",
         {"I := 0;", "WHILE I < 3 DO", "  I := I + 1;", "J := I"}, {2}, "cn", {"2:1", "4:1"}},
        {"a breakpoint on an IF pauses once, not again at its condition",
         {"X := 1;", "IF X > 0 THEN", "  Y := 1", "ELSE", "  Y := 2;", "Z := Y"}, {2}, "c", {"2:4"}},
        {"step from an IF goes through its condition to the part that runs",
         {"X := 1;", "IF X > 0 THEN", "  Y := 1", "ELSE", "  Y := 2;", "Z := Y"}, {2}, "csss",
         {"2:4", "2:4", "3:3", "6:1"}},
        {"next from an IF runs it whole",
         {"X := 1;", "IF X > 0 THEN", "  Y := 1", "ELSE", "  Y := 2;", "Z := Y"}, {2}, "cn", {"2:4", "6:1"}},
        {"finish leaves the block, and breakpoints still pause on the way",
         {"FOR I := 1 TO 2 DO BEGIN", "  X := I;", "  Y := I", "END;", "Z := 0"}, {2}, "cfff",
         {"2:3", "1:20", "2:3", "5:1"}},
        {"a breakpoint on UNTIL pauses at the condition of each turn",
         {"I := 0;", "REPEAT", "  I := I + 1", "UNTIL I = 2;", "J := I"}, {4}, "c", {"4:7", "4:7"}},
        {"next at the top runs a FOR and its block whole",
         {"FOR I := 1 TO 2 DO BEGIN", "  X := I;", "  Y := I", "END;", "Z := 0"}, {}, "snnnnnn",
         {"1:1", "5:1"}},
        {"next from inside a body stays at its depth or above: the block's next turn",
         {"FOR I := 1 TO 2 DO BEGIN", "  X := I;", "  Y := I", "END;", "Z := 0"}, {2}, "cnnnnn",
         {"2:3", "3:3", "1:20", "2:3", "3:3", "5:1"}},
    };
    for (const StepCase& c : cases) EXPECT_EQ(Pauses(c), c.stops) << c.name;
}

TEST(Stepper, RefusesBreakpointsWhereNoStatementStarts) {
    TFuncs library;
    TScript script(library, Joined({"// a comment", "", "BEGIN", "  X := 1", "END;", "IF X = 1 THEN", "  Y := 2"}));
    script.Compile();
    TStepper stepper(script.Text(), *script.Tree());
    for (int line : {0, 1, 2, 5, 8, -3}) EXPECT_FALSE(stepper.SetBreakpoint(line)) << line;
    for (int line : {3, 4, 6, 7}) EXPECT_TRUE(stepper.SetBreakpoint(line)) << line;
    EXPECT_EQ(stepper.Breakpoints(), (std::vector<int>{3, 4, 6, 7}));
    stepper.ClearBreakpoint(4);
    stepper.ClearBreakpoint(5);  // none there: nothing happens
    EXPECT_EQ(stepper.Breakpoints(), (std::vector<int>{3, 6, 7}));
    stepper.ClearBreakpoints();
    EXPECT_TRUE(stepper.Breakpoints().empty());
}

// The stepper and the profile reports find statements by walking the tree;
// the hook must report the same ones at the same depths, packed statements
// included. Every statement of the script runs.
TEST(Stepper, TheWalkOverStatementsIsWhatTheHookReports) {
    const std::string text = Joined({
        "X := 1; BEGIN Y := 2; BEGIN END END;",
        "FOR I := 1 TO 2 DO IF I = 1 THEN Y := 3 ELSE Y := 4;",
        "IF X = 1 THEN BEGIN Z := 1 END;",
        "WHILE X < 2 DO X := X + 1;",
        "REPEAT X := X - 1; Y := X UNTIL X = 1;",
        "FOR J := 1 DOWNTO 1 DO BEGIN END;",
        "Z := LENGTH('ab')",
    });
    for (size_t budget : {size_t(1) << 20, size_t(0)}) {
        TFuncs library;
        TScript script(library, text);
        script.SetTreeBudget(budget);
        script.Compile();
        // Sets, since a loop reports its body on each turn and the comparison is about which
        // statements are seen, not how often.
        std::set<std::pair<int32_t, int>> walked;
        ForEachStatement(*script.Tree(), [&](const TFuncExpr& s, int depth) { walked.emplace(s.Position, depth); });
        std::set<std::pair<int32_t, int>> reported;
        script.SetStatementHook([&](const TStatementEvent& event) {
            reported.emplace(event.Statement.Position, event.Depth);
            return TStatementAction::Continue;
        });
        script.Execute();
        EXPECT_EQ(reported, walked) << budget;
        // Two empty sets would also be equal, so the count makes sure that the walk found the
        // statements.
        EXPECT_GE(walked.size(), 20u);
    }
}

TEST(Stepper, LinesAndColumnsAreTheDesignAids) {
    const std::string text = Joined({"AB", "", "C", ""});
    fw::TMemo memo;
    memo.Lines().SetText(text);
    // Runs from before the text to past its end, through both halves of each CR LF. The text has 9
    // characters, so positions go from -2 to 12. The cast keeps the comparison signed: against a
    // size_t, -2 would turn into a huge number and the loop would not start.
    for (int position = -2; position <= static_cast<int>(text.size()) + 3; ++position) {
        EXPECT_EQ(LineOfPosition(text, position), TScript::LineOfPos(memo, position)) << position;
        EXPECT_EQ(ColumnOfPosition(text, position), TScript::ColOfPos(memo, position)) << position;
    }
}

}  // namespace
