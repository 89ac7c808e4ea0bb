// tscript debug as a person at a terminal drives it: a whole session from
// the first breakpoint to quit, and Ctrl-C pausing a script that runs on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "RunTool.h"
#include "Terminal.h"

namespace {

using tooltest::TempDir;
using tooltest::Terminal;

const char kSquares[] =
    "// Sums the first N squares.\n"
    "N := 4;\n"
    "SUM := 0;\n"
    "FOR I := 1 TO N DO BEGIN\n"
    "  SQUARE := I * I;\n"
    "  SUM := SUM + SQUARE\n"
    "END;\n"
    "RESULT := SUM\n";

TEST(DebugTerminal, BreakRunStepNextPrintWhereContinueQuit) {
    // Declared before the Terminal, so it is destroyed after it: the child is gone before its home
    // folder is removed.
    TempDir home;
    tooltest::WriteFile(home / "squares.tsc", kSquares);
    Terminal t(home.path().string(), {"debug", (home / "squares.tsc").string()});
    if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.WaitFor("(tsdb) ")) << t.Screen();
    t.Type("break 7\r");
    ASSERT_TRUE(t.WaitFor("No statement starts on line 7.")) << t.Screen();
    t.Type("break 5\r");
    ASSERT_TRUE(t.WaitFor("Breakpoint 1 at line 5")) << t.Screen();
    t.Type("run\r");
    ASSERT_TRUE(t.WaitFor("Breakpoint 1 at ")) << t.Screen();
    // Column 3, because the statement follows two spaces of indentation.
    ASSERT_TRUE(t.WaitFor("squares.tsc:5:3\r\n->   5    SQUARE := I * I;")) << t.Screen();
    t.Type("step\r");
    ASSERT_TRUE(t.WaitFor("->   6    SUM := SUM + SQUARE")) << t.Screen();
    t.Type("print SUM + SQUARE * 10\r");
    // In the first turn SUM is still 0 and SQUARE is 1, so 0 + 1 * 10 gives 10. The line breaks on
    // both sides keep the echoed command from matching.
    ASSERT_TRUE(t.WaitFor("\r\n10\r\n")) << t.Screen();
    // next stays at the body's depth: the block's next turn starts.
    t.Type("next\r");
    ASSERT_TRUE(t.WaitFor("->   4  FOR I := 1 TO N DO BEGIN")) << t.Screen();
    t.Type("where\r");
    ASSERT_TRUE(t.WaitFor("#0  4:20  BEGIN  FOR I := 1 TO N DO BEGIN\r\n#1  4:1  FOR  FOR I := 1 TO N DO BEGIN"))
        << t.Screen();
    t.Type("vars\r");
    ASSERT_TRUE(t.WaitFor("I : integer = 2")) << t.Screen();
    // print changes nothing of the script's own.
    t.Type("p SUM\r");
    ASSERT_TRUE(t.WaitFor("\r\n1\r\n")) << t.Screen();
    t.Type("continue\r");
    ASSERT_TRUE(t.WaitFor("->   5    SQUARE := I * I;")) << t.Screen();
    t.Type("p I\r");
    ASSERT_TRUE(t.WaitFor("\r\n2\r\n")) << t.Screen();
    t.Type("delete 1\r");
    ASSERT_TRUE(t.WaitFor("Deleted breakpoint 1 at line 5")) << t.Screen();
    t.Type("c\r");
    ASSERT_TRUE(t.WaitFor("The script ended: RESULT = 30")) << t.Screen();
    EXPECT_EQ(t.EndAfter("quit\r"), 0) << t.Screen();
}

TEST(DebugTerminal, CtrlCPausesARunningScriptAndItRunsOn) {
    TempDir home;
    // X only climbs from 0, so the condition holds and the loop does not end by itself during the
    // test.
    Terminal t(home.path().string(), {"debug", "-e", "X := 0; WHILE X >= 0 DO X := X + 1"});
    if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.WaitFor("(tsdb) ")) << t.Screen();
    t.Type("run\r");
    // The key goes in once the loop runs, as a person's would.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Paused at <command line>:1:")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("(tsdb) ")) << t.Screen();
    t.Type("print X > 0\r");
    ASSERT_TRUE(t.WaitFor("True")) << t.Screen();
    t.Type("c\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.Type("\x03");
    // WaitFor searches only past the text it has already matched, so the first pause's message
    // can't satisfy this wait.
    ASSERT_TRUE(t.WaitFor("Paused at")) << t.Screen();
    EXPECT_EQ(t.EndAfter("quit\r"), 0) << t.Screen();
}

}  // namespace
