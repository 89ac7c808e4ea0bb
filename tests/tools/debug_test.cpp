// tscript debug with its commands from a pipe, and tscript run --profile
// and --coverage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunTool.h"

namespace {

using tooltest::RunResult;
using tooltest::TempDir;
using tooltest::Tscript;
using tooltest::WriteFile;

// One debug session: the script goes in through -e, the commands through standard input, one per
// line. A case that leaves errors empty also demands that standard error stays empty.
struct SessionCase {
    const char* name;
    std::string script;
    std::string commands;
    std::vector<std::string> shown;  // each on standard output, in this order
    std::vector<std::string> errors = {};  // each on standard error, in this order
};

// Each part in text, in order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    // Where the next search starts. It moves past each match, so other text may stand between two
    // parts, but a part can't match text that an earlier one used up.
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t at = text.find(part, from);
        EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin:\n" << text;
        // After a miss the search position stays where it was, so the remaining parts are still
        // checked and reported.
        if (at != std::string::npos) from = at + part.size();
    }
}

TEST(Debug, SessionsFromAPipe) {
    const std::vector<SessionCase> cases = {
        {"commands that need a running script say so",
         "X := 1", "print X\nvars\nwhere\ncontinue\nfinish\nrun\n",
         {"(tsdb) print X\nThe script is not running.\n", "(tsdb) continue\nThe script is not running; run starts it.\n",
          "(tsdb) run\nThe script ended.\n"}},
        {"print reads copies: what it runs changes none of the script's values",
         "ARRAY(A, 2); A[0] := 1; A[1] := 2;\nX := 2;\nRESULT := A[1] + X", "b 3\nr\np A[0] + X * 10\np A\nc\n",
         {"21\n", "[1, 2]\n", "The script ended: RESULT = 4\n"}},
        {"a constant of the script is there for print",
         "CONST K = 7;\nX := K", "b 2\nr\np K * 2\nq\n", {"14\n"}},
        {"an error in print's expression is placed in the expression",
         "X := 0;\nY := 1", "b 2\nr\np 1 DIV X\np (1 +\np Y\nq\n",
         {"(tsdb) p 1 DIV X\n(tsdb) p (1 +\n(tsdb) p Y\n"},
         {"<print>:1:3: Runtimeerror: Division by zero [Position 3]\n1 DIV X\n  ^\n",
          "<print>:1:4: Syntaxerror: Expression expected. [Postition 4]\n(1 +\n   ^\n",
          "<print>:1:1: Runtimeerror: Variable Y is not defined."}},
        {"a run that fails is reported, and run starts it again",
         "X := 1;\nY := 1 DIV (X - 1)", "r\nb 2\nr\np X\nq\n",
         {"The script ended with an error.\n", "Breakpoint 1 at ", "(tsdb) p X\n1\n"},
         {"<command line>:2:8: Runtimeerror: Division by zero"}},
        {"break lists and delete clears the breakpoints",
         "X := 1;\n\nY := 2", "b 2\nb 3\nb 1\nb\ndelete 5\ndelete\nb\nr\n",
         {"No statement starts on line 2.\n", "Breakpoint 1 at line 3\n", "Breakpoint 2 at line 1\n",
          "Breakpoint 2 at line 1\nBreakpoint 1 at line 3\n", "No breakpoint 5.\n", "Deleted all breakpoints.\n",
          "No breakpoints.\n", "The script ended.\n"}},
        {"an empty line repeats step; the end of the input ends the session",
         "X := 1;\nY := 2;\nZ := 3", "s\n\n\n", {"->   1  X := 1;\n", "->   2  Y := 2;\n", "->   3  Z := 3\n"}},
        {"step from within an IF shows its parts in turn",
         "X := 1;\nIF X = 1 THEN\n  Y := 2\nELSE\n  Y := 3", "b 2\nr\ns\ns\nwhere\nq\n",
         {"->   2  IF X = 1 THEN\n", "->   3    Y := 2\n", "#0  3:3  SET  Y := 2\n#1  2:4  ELSE  IF X = 1 THEN\n"}},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands without a closing q are enough, since the end of the input ends the session
        // too.
        RunResult r = Tscript({"debug", "-e", c.script}, c.commands);
        // The exit code is 0 even for the cases whose run or print fails: errors inside a session
        // don't make the session itself fail.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectInOrder(r.out, c.shown);
        ExpectInOrder(r.err, c.errors);
        // A quit while paused stops the script without an error of its own.
        if (c.errors.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
}

// The script is compiled before any command is read: standard output stays empty, without even a
// prompt or the echoed run, and the exit code is 1.
TEST(Debug, AScriptThatDoesNotCompileEndsTheSession) {
    RunResult r = Tscript({"debug", "-e", "X := "}, "run\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("<command line>:1:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

const char kBranches[] =
    "N := 0;\n"
    "FOR I := 1 TO 5 DO\n"
    "  IF I MOD 2 = 0 THEN\n"
    "    N := N + 1\n"
    "  ELSE\n"
    "    N := N + 10;\n"
    "IF N > 100 THEN N := 0;\n"
    "RESULT := N\n";

// Checks the listing in full, because the marks differ: a number counts runs, a dash stands at a
// line such as ELSE where no statement starts, and ##### marks a statement that never ran.
TEST(Profile, CoverageCountsWhatRan) {
    TempDir dir;
    WriteFile(dir / "b.tsc", kBranches);
    RunResult r = Tscript({"run", "--coverage", (dir / "b.tsc").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The IF of line 7 ran, its THEN part never did, on the same line.
    EXPECT_EQ(r.out,
              "32\n"
              "        1:    1:N := 0;\n"
              "        1:    2:FOR I := 1 TO 5 DO\n"
              "        5:    3:  IF I MOD 2 = 0 THEN\n"
              "        2:    4:    N := N + 1\n"
              "        -:    5:  ELSE\n"
              "        3:    6:    N := N + 10;\n"
              "        1:    7:IF N > 100 THEN N := 0;\n"
              "        1:    8:RESULT := N\n");

    // To a file, the script's own output alone on standard output.
    r = Tscript({"run", "--coverage=" + (dir / "b.cov").string(), (dir / "b.tsc").string()});
    // Unlike the run above, the listing must not show up here, so the whole output is compared and
    // not just searched.
    EXPECT_EQ(r.out, "32\n");
    EXPECT_NE(tooltest::ReadFile(dir / "b.cov").find("        3:    6:    N := N + 10;\n"), std::string::npos);

    WriteFile(dir / "never.tsc", "IF 1 = 2 THEN\n  X := 1");
    r = Tscript({"run", "--coverage", (dir / "never.tsc").string()});
    EXPECT_EQ(r.out, "        1:    1:IF 1 = 2 THEN\n    #####:    2:  X := 1\n");
}

TEST(Profile, HotLinesShowCountsTimesAndShares) {
    TempDir dir;
    WriteFile(dir / "b.tsc", kBranches);
    RunResult r = Tscript({"run", "--profile", (dir / "b.tsc").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the script's own 32 comes first and the table right after it.
    EXPECT_EQ(r.out.rfind("32\nHottest lines of a run of ", 0), 0u) << r.out;
    // The header fixes the column widths that the next check builds by hand: the line number is
    // right-aligned in 6 characters, the count in 12.
    EXPECT_NE(r.out.find("  line       count       total        self   share\n"), std::string::npos);
    // Line 3 ran 5 times; the source with counts follows the table.
    EXPECT_NE(r.out.find(std::string(5, ' ') + "3" + std::string(11, ' ') + "5 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n        5:    3:  IF I MOD 2 = 0 THEN\n"), std::string::npos) << r.out;
    // The self times' shares add up to the run at most.
    double shares = 0;
    // Visits each percent sign and reads the number between it and the space before it, so a share
    // printed as 12.5% adds 12.5.
    for (size_t at = 0; (at = r.out.find('%', at)) != std::string::npos; ++at)
        shares += std::stod(r.out.substr(r.out.rfind(' ', at - 1), at));
    // The extra half point leaves room for shares that were rounded when printed.
    EXPECT_LE(shares, 100.5);
}

// Wrong usage ends with exit code 2, apart from the 1 of a script that does not compile. The
// script text in the first three is valid, so only the options can be the reason: check and debug
// don't take them, and --coverage= names no file.
TEST(Profile, GoesWithRunOnly) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "--profile", "-e", "X := 1"},
          std::vector<std::string>{"debug", "--coverage", "-e", "X := 1"},
          std::vector<std::string>{"run", "--coverage=", "-e", "X := 1"},
          std::vector<std::string>{"debug", "-"}}) {
        RunResult r = Tscript(args);
        // Each argument list has at least two entries, which args[1] in the message relies on.
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    }
}

}  // namespace
