// The command-line host, run as a subprocess.

#include <gtest/gtest.h>

#include <csignal>

#include "RunTool.h"

namespace {

using tooltest::RunResult;
using tooltest::TempDir;
using tooltest::Tscript;
using tooltest::WriteFile;

// The first line of a text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Tscript, WritesArgumentsWithVarToStrAndPrintsResult) {
    RunResult r = Tscript({"run", "-e", "WRITE(1, 'a', 2.5, TRUE, FALSE); WRITELN(1E20 * 1.0, ' ', 1.5E-7); "
                                        "WRITE('no break'); RESULT := 6 * 7"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // RESULT goes on a line of its own: after a line break when the output
    // did not end in one.
    EXPECT_EQ(r.out, "1a2.5TrueFalse1E20 1.5E-7\nno break\n42\n");
    EXPECT_EQ(r.err, "");

    r = Tscript({"-e", "WRITELN('x'); RESULT := 'done'"});
    EXPECT_EQ(r.out, "x\ndone\n");
    // Without a value in RESULT nothing more is printed.
    r = Tscript({"-e", "WRITELN; WRITE('a')"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\na");
}

TEST(Tscript, FileAndCommandLineAreTheSameScript) {
    TempDir dir;
    WriteFile(dir / "a.tsc", "RESULT := 1 + 2");
    EXPECT_EQ(Tscript({(dir / "a.tsc").string()}).out, "3\n");
    EXPECT_EQ(Tscript({"run", (dir / "a.tsc").string()}).out, "3\n");
    // "-" and an argument-less call on a pipe read the script from standard input.
    EXPECT_EQ(Tscript({"run", "-"}, "RESULT := 4").out, "4\n");
    EXPECT_EQ(Tscript({}, "RESULT := 5").out, "5\n");
    // An empty file is an empty script.
    WriteFile(dir / "empty.tsc", "");
    RunResult r = Tscript({(dir / "empty.tsc").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
}

// Every kind of line break counts as CR LF: a line comment, which only a CR
// ends, stops at the end of its line, and the reported line and column are
// the same whatever the file used.
TEST(Tscript, LineBreaksOfAnyKindGiveTheSamePositions) {
    TempDir dir;
    for (const char* br : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(br)));
        std::string text = std::string("// first line") + br + "WRITELN(1);" + br + "X := 1 +" + br + "  ;" + br;
        WriteFile(dir / "s.tsc", text);
        std::string name = (dir / "s.tsc").string();
        RunResult r = Tscript({name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, name + ":4:3: Syntaxerror: Expression expected. [Postition 41]\n  ;\n  ^\n");

        WriteFile(dir / "ok.tsc", std::string("// note") + br + "WRITELN(1)" + br);
        EXPECT_EQ(Tscript({(dir / "ok.tsc").string()}).out, "1\n");
    }
}

// A long file with every kind of line break, one of them a CR LF split by
// the boundary of two reads, from a file and from standard input: each break
// is one CR LF, as the position and line of an error at the end show.
TEST(Tscript, LineBreaksAcrossReadsCountOnceEach) {
    TempDir dir;
    const char* breaks[] = {"\n", "\r\n", "\r"};
    std::string text;
    size_t lines = 0;
    size_t normalised = 0;
    bool split = false;
    for (unsigned k = 0; text.size() < 200000; ++k) {
        std::string line = "X := 1;" + std::string(k * 7 % 23, ' ');
        const char* br = breaks[k * 5 % 3];
        if (!split && text.size() + 40 > 65535) {
            // The CR of this CR LF is the last byte of the first 64 KiB read.
            line.assign(65535 - text.size(), ' ');
            br = "\r\n";
            split = true;
        }
        text += line + br;
        normalised += line.size() + 2;
        ++lines;
    }
    ASSERT_EQ(text.substr(65535, 2), "\r\n");
    text += "?";
    WriteFile(dir / "s.tsc", text);
    const std::string name = (dir / "s.tsc").string();
    const std::string where = ":" + std::to_string(lines + 1) + ":1: Syntaxerror: Invalid character (\"?\", 63) [Postition " +
                              std::to_string(normalised + 1) + "]";
    EXPECT_EQ(FirstLine(Tscript({"check", name}).err), name + where);
    EXPECT_EQ(FirstLine(Tscript({"check", "-"}, text).err), "<stdin>" + where);
}

TEST(Tscript, ReportsScriptErrorsWithPlaceAndCaret) {
    struct Case {
        std::string text;
        std::string firstLine;
        std::string caret;
    };
    const Case cases[] = {
        {"a:=1", "<command line>:1:2: Syntaxerror: Character or number expected (\":\", 58) [Postition 2]", " ^"},
        {"X := 1;\nY := FOO(2)", "<command line>:2:6: Syntaxerror: Function FOO not found [Postition 15]", "     ^"},
        {"X := 1;\n\tY := X DIV 0",
         "<command line>:2:9: Runtimeerror: Division by zero [Position 18]", "\t       ^"},
        {"WRITE(Undefined)", "<command line>:1:7: Runtimeerror: Variable UNDEFINED is not defined. [Position 7]",
         "      ^"},
        // a string that runs into the line break: the caret goes after the line's end
        {"S := 'abc\nX := 1", "<command line>:1:10: Syntaxerror: End of string not found. (\"\r\", 13) [Postition 10]",
         "         ^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = Tscript({"-e", c.text});
        EXPECT_EQ(r.exitCode, 1);
        std::istringstream err(r.err);
        std::string l1, l2, l3;
        std::getline(err, l1);
        std::getline(err, l2);
        std::getline(err, l3);
        EXPECT_EQ(l1, c.firstLine);
        EXPECT_EQ(l3, c.caret);
    }
}

TEST(Tscript, OutputWrittenBeforeAnErrorStaysWritten) {
    RunResult r = Tscript({"-e", "WRITE('partial'); WRITELN(' line'); WRITE('more'); X := 1 DIV 0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "partial line\nmore");
    // An array can't be written: the call fails with the conversion error
    // and writes none of its arguments.
    r = Tscript({"-e", "ARRAY(A, 2); WRITE('before'); WRITE(1, A)"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "before");
    EXPECT_NE(FirstLine(r.err).find("<command line>:1:31: Runtimeerror: "), std::string::npos) << r.err;
}

TEST(Tscript, ReadlnReadsLinesAndGivesEmptyAtTheEnd) {
    RunResult r = Tscript({"-e", "A := READLN; B := READLN; C := READLN; D := READLN; "
                                 "WRITELN('[', A, '][', B, '][', C, '][', D, ']')"},
                          "one\r\ntwo\nthree");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[one][two][three][]\n");
}

TEST(Tscript, PresetsVariablesWithTheKindTheirTextReads) {
    RunResult r = Tscript({"-e",
                           "WRITELN(TYPE(I), ' ', I, ' ', TYPE(N), ' ', N, ' ', TYPE(F), ' ', F, ' ', TYPE(E), ' ', E, "
                           "' ', TYPE(B), ' ', B, ' ', TYPE(S), ' [', S, '] ', TYPE(Z), ' [', Z, '] ', TYPE(W), ' ', W)",
                           "--set", "I=42", "--set", "n=-2147483648", "--set=F=2.5", "--set", "E=1e3", "--set",
                           "B=true", "--set", "S=hello world", "--set", "Z=", "--set", "W=99999999999"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2 42 2 -2147483648 4 2.5 4 1000 1 True 8 [hello world] 8 [] 4 99999999999\n");
    // The last of several presets of a name wins.
    EXPECT_EQ(Tscript({"-e", "RESULT := X", "--set", "X=1", "--set", "X=2"}).out, "2\n");
}

TEST(Tscript, BadCommandLinesExitWithTwo) {
    TempDir dir;
    WriteFile(dir / "ok.tsc", "X := 1");
    const std::string ok = (dir / "ok.tsc").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{(dir / "missing.tsc").string()}, "missing.tsc: No such file or directory"},
        {{dir.path().string()}, "is a directory"},
        {{"--frobnicate", ok}, "unknown option --frobnicate"},
        {{"run"}, "missing FILE or -e TEXT"},
        {{"run", ok, "extra"}, "unexpected argument extra"},
        {{"run", ok, "-e", "X := 1"}, "either a FILE or -e TEXT"},
        {{"-e"}, "needs a value"},
        {{"--set", "NOVALUE", ok}, "expected NAME=VALUE"},
        {{"--set", "1X=2", ok}, "not a valid variable name"},
        {{"--set", "=2", ok}, "not a valid variable name"},
        {{"--set", "begin=2", ok}, "is a keyword"},
        {{"--set", "TRUE=2", ok}, "--set TRUE: "},
        {{"--timeout", "soon", ok}, "--timeout soon"},
        {{"--timeout", "0", ok}, "--timeout 0"},
        {{"--timeout", "-1", ok}, "--timeout -1"},
        {{"repl", ok}, "repl takes no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = Tscript(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A preset for a name the script declares as a constant.
    RunResult r = Tscript({"-e", "CONST K = 1; X := K", "--set", "K=2"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--set K: "), std::string::npos) << r.err;
}

TEST(Tscript, AnyBytesAreAScriptWithSyntaxErrors) {
    TempDir dir;
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
    const std::string inputs[] = {binary, std::string("X := 1\0;", 8), "\xff\xfe", "BEGIN BEGIN BEGIN", "X := }"};
    for (const std::string& text : inputs) {
        WriteFile(dir / "bad.tsc", text);
        RunResult r = Tscript({(dir / "bad.tsc").string()});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("Syntaxerror: "), std::string::npos);
    }
}

// The library reports an integer literal beyond 32 bits as a conversion
// error, not as a script error; tscript shows it without a place.
TEST(Tscript, LiteralOutOfRangeIsAnOtherError) {
    RunResult r = Tscript({"-e", "X := 2147483648"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err.rfind("<command line>: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("2147483648"), std::string::npos);
}

TEST(Tscript, TimeoutAndCtrlCStopEndlessScripts) {
    RunResult r = Tscript({"--timeout", "0.2", "-e", "I := 0;\nWHILE 1 = 1 DO INC(I)"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(FirstLine(r.err).find("Runtimeerror: Script stopped: time limit of 0.2 seconds exceeded"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.rfind("<command line>:2:", 0), 0u) << r.err;

    // A script waiting in READLN is stopped too, and what it wrote is shown.
    r = Tscript({"--timeout=0.2", "-e", "WRITE('waiting'); S := READLN"}, "", {}, true);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "waiting");
    EXPECT_NE(FirstLine(r.err).find("<command line>:1:24: Runtimeerror: Script stopped: time limit"),
              std::string::npos)
        << r.err;

    // Ctrl-C once the child catches SIGINT (slow under the sanitizers).
    auto interrupt = [](pid_t pid) {
        tooltest::WaitUntilCatching(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGINT);
    };
    r = Tscript({"-e", "WRITELN('start'); REPEAT X := 1 UNTIL 1 = 2"}, "", interrupt);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "start\n");
    EXPECT_NE(FirstLine(r.err).find("Runtimeerror: Script stopped by the user (Ctrl-C)"), std::string::npos) << r.err;
}

TEST(Tscript, CtrlCWhileCompilingStopsTheRun) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 400000; ++i) text += "X := 1;\n";
    text += "REPEAT X := 1 UNTIL 1 = 2";
    WriteFile(dir / "long.tsc", text);
    auto interrupt = [](pid_t pid) {
        tooltest::WaitUntilCatching(pid, SIGINT);
        kill(pid, SIGINT);  // while the long text is read or compiled
    };
    RunResult r = Tscript({(dir / "long.tsc").string()}, "", interrupt);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(FirstLine(r.err).find("Script stopped by the user (Ctrl-C)"), std::string::npos) << r.err;
}

TEST(Tscript, LostOutputAndAConstantResult) {
    // A full device loses the output: that is an I/O error, not a success.
    RunResult r = tooltest::Run("/bin/sh", {"-c", tooltest::TscriptPath() + " -e \"WRITELN(1)\" > /dev/full"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("writing standard output failed"), std::string::npos) << r.err;
    // A script may declare RESULT as a constant; no variable then holds a result.
    r = Tscript({"-e", "CONST RESULT = 5; X := RESULT"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

// Running a script loads only what running needs, since every start pays
// for each library loaded: the line editor is opened by a REPL at a
// terminal, and a standalone tscript carries the library and the C++ runtime.
TEST(Tscript, RunningAScriptLoadsOnlyWhatItNeeds) {
    RunResult r = tooltest::Run("/bin/sh", {"-c", "LD_DEBUG=libs " + tooltest::TscriptPath() + " -e \"WRITELN(1)\""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    if (r.err.find("find library=") == std::string::npos) GTEST_SKIP() << "the dynamic loader reports nothing here";
    EXPECT_EQ(r.err.find("libedit"), std::string::npos) << r.err;
#ifdef TSCRIPT_STANDALONE
    EXPECT_EQ(r.err.find("libScript"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libstdc++"), std::string::npos) << r.err;
#endif
}

TEST(Tscript, CheckCompilesOnly) {
    RunResult r = Tscript({"check", "-e", "WRITELN('never'); X := 1 DIV 0"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
    r = Tscript({"check", "-e", "X := ("});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("<command line>:1:", 0), 0u) << r.err;
}

// Node texts carry two blanks after the colon: the type text starts with one.
TEST(Tscript, TreePrintsOneNodePerLine) {
    RunResult r = Tscript({"tree", "-e", "RESULT := 1 + 2;\nIF RESULT > 2 THEN WRITELN('big')"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "func SCRIPT :  void\n"
              "  func SET :  void\n"
              "    var RESULT :  void\n"
              "    func + :  integer/float/string\n"
              "      const 1 :  integer\n"
              "      const 2 :  integer\n"
              "  func IF :  void\n"
              "    func > :  boolean\n"
              "      var RESULT :  void\n"
              "      const 2 :  integer\n"
              "    func WRITELN :  void\n"
              "      const big :  string\n");
}

// Printing the tree runs nothing: READLN in an index is not called.
TEST(Tscript, TreeReadsNoInput) {
    RunResult r = Tscript({"tree", "-e", "X := A[LENGTH(READLN)]"}, "a line\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "func SCRIPT :  void\n"
              "  func SET :  void\n"
              "    var X :  void\n"
              "    var A :  unknown\n");
}

// The text of a deep tree grows with the square of its depth (10 GB for a
// chain of 100,000 sums): it is printed a piece at a time, never held whole,
// and printing ends as soon as the output fails.
TEST(Tscript, DeepTreePrintsInPiecesAndStopsAtAFailedOutput) {
    TempDir dir;
    std::string text = "X := 1";
    for (int i = 0; i < 100000; ++i) text += " + 1";
    WriteFile(dir / "chain.tsc", text);
    const std::string command = tooltest::TscriptPath() + " tree " + (dir / "chain.tsc").string();
    RunResult r = tooltest::Run("/bin/sh", {"-c", command + " > /dev/full"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("writing standard output failed"), std::string::npos) << r.err;
    r = tooltest::Run("/bin/sh", {"-c", command + " | head -c 64"});
    EXPECT_EQ(r.out, std::string("func SCRIPT :  void\n  func SET :  void\n    var X :  void\n    func + :").substr(0, 64));
}

TEST(Tscript, ReplKeepsVariablesBetweenEntries) {
    RunResult r = Tscript({"repl", "--set", "START=10"},
                          "X := START + 5\n"
                          "RESULT := X * 2\n"
                          "WRITE('no break')\n"
                          "Y := X DIV 0\n"      // an error: X survives it
                          "INC(X); RESULT := X\n"
                          "CONST X = 1; RESULT := X\n"  // a constant hides X for one entry
                          "RESULT := X\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "30\nno break\n16\n1\n16\n");
    EXPECT_EQ(r.err, "<input 4>:1:8: Runtimeerror: Division by zero [Position 8]\nY := X DIV 0\n       ^\n");
}

// An entry goes on while it is unfinished; its lines count from its first.
TEST(Tscript, ReplEntriesContinueWhileUnfinished) {
    RunResult r = Tscript({"repl"},
                          "FOR I := 1 TO 3 DO\n"
                          "  WRITE(I)\n"
                          "BEGIN\n"
                          "  X := (1 +\n"
                          "    2);\n"
                          "  RESULT := X * 2\n"
                          "END\n"
                          "S := 'a' { a comment\n"
                          "  over two lines }\n"
                          "IF X > 1 THEN\n"
                          "  Y := X DIV 0\n"
                          "BEGIN\n");  // unfinished at the end: compiled as it is
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "123\n6\n");
    EXPECT_EQ(r.err,
              "<input 4>:2:10: Runtimeerror: Division by zero [Position 25]\n  Y := X DIV 0\n         ^\n"
              "<input 5>:1:1: Syntaxerror: \";\" expected. [Postition 1]\nBEGIN\n^\n");
}

TEST(Tscript, ReplEchoesExpressions) {
    RunResult r = Tscript({"repl"},
                          "1 + 2\n"
                          "X := 6\n"
                          "X * 7 // a comment\n"
                          "'a' + 'b'\n"
                          "LENGTH('abc')\n"  // a call with a value shows it too
                          "WRITELN('no value')\n"
                          "ARRAY(A, 2); A[0] := 'x'\n"
                          "A\n"
                          "X DIV 0\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "3\n42\nab\n3\nno value\n['x', (no value)]\n");
    // An expression's error lies where the entry has it.
    EXPECT_EQ(r.err, "<input 9>:1:3: Runtimeerror: Division by zero [Position 3]\nX DIV 0\n  ^\n");
}

TEST(Tscript, ReplCommands) {
    RunResult r = Tscript({"repl", "--set", "N=3"},
                          ":vars\n"
                          "S := 'it''s'#10; F := 2.5; B := TRUE; ARRAY(A, 2); A[1] := A\n"
                          ":vars\n"
                          "RESULT := N + 1\n"
                          ":tree\n"
                          "X := )\n"
                          ":tree\n"
                          ":frobnicate\n"
                          ":help\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::string vars = "N : integer = 3\n"
                             "S : string = 'it''s'#10\n"
                             "F : float = 2.5\n"
                             "B : boolean = True\n"
                             "A : array = [(no value), [(no value), (no value)]]\n";
    const std::string tree = "func SCRIPT :  void\n"
                             "  func SET :  void\n"
                             "    var RESULT :  var integer\n"
                             "    func + :  integer/float/string\n"
                             "      var N :  var integer\n"
                             "      const 1 :  integer\n";
    EXPECT_EQ(r.out.substr(0, r.out.find("Type a statement")),
              "N : integer = 3\n" + vars + "4\n" + tree + "The last entry did not compile.\n");
    EXPECT_NE(r.err.find("unknown command :frobnicate; :help lists the commands"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(":vars   list the variables"), std::string::npos) << r.out;
}

TEST(Tscript, ReplQuitEndsTheSession) {
    RunResult r = Tscript({"repl"}, "WRITELN('before')\n  :quit  \nWRITELN('after')\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(Tscript({"repl"}, ":help\n").out.find(":quit   end the session"), std::string::npos);
}

// Hints go below the report; the message stays as the library gives it.
TEST(Tscript, HintsBelowTheMessage) {
    struct Case {
        std::string text;
        std::string hint;  // empty: none
    };
    const Case cases[] = {
        {"X := LENGHT('abc')", "hint: did you mean LENGTH?\n"},
        {"WRITELNN('a')", "hint: did you mean WRITELN?\n"},
        {"X := COPYY('abc', 1, 1)", "hint: did you mean COPY?\n"},
        {"X := COPYY", ""},  // a variable, not a call
        {"X := FROBNICATE(1)", ""},
        {"X := COPY('abc')", "hint: declared as COPY(STRING, INTEGER, INTEGER): STRING\n"},
        {"INC()", "hint: declared as INC(VAR MULT, MULT)\n"},
        {"X := 1 DIV 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = Tscript({"-e", c.text});
        EXPECT_EQ(r.exitCode, 1);
        // The report's three lines, then the hint.
        size_t third = r.err.find('\n', r.err.find('\n', r.err.find('\n') + 1) + 1);
        ASSERT_NE(third, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(third + 1), c.hint) << r.err;
    }
}

TEST(Tscript, CheckWarnsOfVariablesReadButNeverAssigned) {
    RunResult r = Tscript({"check", "--set", "LIMIT=3", "-e",
                           "X := Y + 1;\n"
                           "INC(Count); ARRAY(A, 2); T := TYPE(Q);\n"  // VAR parameters assign
                           "B[0] := A[1];\n"                          // an element needs its array
                           "FOR I := 1 TO LIMIT DO WRITELN(I, Y, RESULT)"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "<command line>:1:6: warning: variable Y is read but never assigned\nX := Y + 1;\n     ^\n"
              "<command line>:3:1: warning: variable B is read but never assigned\nB[0] := A[1];\n^\n"
              "<command line>:4:38: warning: variable RESULT is read but never assigned\n"
              "FOR I := 1 TO LIMIT DO WRITELN(I, Y, RESULT)\n                                     ^\n");
    // run does not warn
    EXPECT_EQ(Tscript({"-e", "WRITELN(TYPE(Y))"}).err, "");
}

TEST(Tscript, ListFunctionsGivesEveryNamedFunctionWithItsDeclaration) {
    RunResult r = Tscript({"--list-functions"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* line : {"COPY(STRING, INTEGER, INTEGER): STRING\n", "LENGTH(STRING/ARRAY): INTEGER\n",
                             "NOW(): FLOAT\n", "WRITELN(ALL OPEN)\n", "READLN(): STRING\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // Operators and statements have no name a script calls them by.
    EXPECT_EQ(r.out.find("+("), std::string::npos);
    EXPECT_EQ(r.out.find("IF("), std::string::npos);
}

TEST(Tscript, CopyrightBannerGoesToStandardError) {
    RunResult r = Tscript({"-e", "COPYRIGHT; WRITELN('after')"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "after\n");
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
}

TEST(Tscript, HelpAndVersion) {
    RunResult r = Tscript({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Usage: tscript"), std::string::npos);
    r = Tscript({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "tscript 1.0.0\n");
}

}  // namespace
