// The REPL as a person at a terminal uses it, through a pseudo-terminal:
// keys go in as a terminal sends them, the screen's bytes come back.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "RunTool.h"
#include "Terminal.h"

namespace {

using tooltest::TempDir;
using tooltest::Terminal;

constexpr char kUp[] = "\x1b[A";
constexpr char kLeft[] = "\x1b[D";

TEST(ReplTerminal, ContinuesUnfinishedEntriesAndEchoesExpressions) {
    TempDir home;
    Terminal t(home.path().string(), {"repl"});
    if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type("FOR I := 1 TO 3 DO\r");
    ASSERT_TRUE(t.WaitFor(">> ")) << t.Screen();
    t.Type("WRITE(I)\r");
    ASSERT_TRUE(t.WaitFor("123\r\n> ")) << t.Screen();
    t.Type("6 * 7\r");
    ASSERT_TRUE(t.WaitFor("42\r\n> ")) << t.Screen();
    // Ctrl-C stops a running entry, and the REPL reads on. The key goes in
    // once the loop runs, as a person's would.
    t.Type("WHILE 1 = 1 DO X := 1\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Script stopped by the user (Ctrl-C)")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type("X + 1\r");
    ASSERT_TRUE(t.WaitFor("2\r\n> ")) << t.Screen();
    EXPECT_EQ(t.End(), 0) << t.Screen();
}

#ifdef TSCRIPT_HAVE_LIBEDIT
TEST(ReplTerminal, ArrowKeysEditAndRecallAndHistoryIsKept) {
    TempDir home;
    {
        Terminal t(home.path().string(), {"repl"});
        if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
        // The cursor moves left over ")", so "2" goes in before it.
        t.Type(std::string("WRITELN(1)") + kLeft + "2\r");
        ASSERT_TRUE(t.WaitFor("\r\n12\r\n> ")) << t.Screen();
        t.Type("X := 6\r");
        t.Type("X * 7\r");
        ASSERT_TRUE(t.WaitFor("\r\n42\r\n> ")) << t.Screen();
        // Up recalls the last entry.
        t.Type(std::string(kUp) + "\r");
        ASSERT_TRUE(t.WaitFor("\r\n42\r\n> ")) << t.Screen();
        // Ctrl-R finds an earlier one by what it contains.
        t.Type("\x12" "WRITELN(1");
        t.Type("\r");
        ASSERT_TRUE(t.WaitFor("\r\n12\r\n> ")) << t.Screen();
        // Ctrl-C drops the line being typed.
        t.Type("BEGIN\r");
        ASSERT_TRUE(t.WaitFor(">> ")) << t.Screen();
        t.Type("\x03");
        t.Type("X\r");
        ASSERT_TRUE(t.WaitFor("\r\n6\r\n> ")) << t.Screen();
        t.Type("WRITELN(LENGTH('history'))\r");
        ASSERT_TRUE(t.WaitFor("\r\n7\r\n> ")) << t.Screen();
        EXPECT_EQ(t.End(), 0) << t.Screen();
    }
    // A new session recalls the entries of the last one.
    EXPECT_NE(tooltest::ReadFile(home / ".tscript_history").find("X\\040*\\0407"), std::string::npos);
    Terminal t(home.path().string(), {"repl"});
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type(std::string(kUp) + "\r");
    ASSERT_TRUE(t.WaitFor("\r\n7\r\n> ")) << t.Screen();
    EXPECT_EQ(t.End(), 0) << t.Screen();
}
#endif

}  // namespace
