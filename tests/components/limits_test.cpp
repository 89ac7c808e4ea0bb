// The limits a host sets on a script: memory held in strings and arrays,
// calls made, time taken, and a stop request. Each ends the run with a
// run-time error where it happened and leaves the component usable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/ValueBudget.h"
#include "support/Messages.h"
#include "Script/tokenizer/Tokenizer.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// The position of the first occurrence of `what` in the text.
int32_t PosOf(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    return at == std::string::npos ? -100 : static_cast<int32_t>(at) + 1;
}

// A fixture with a host function F that counts its calls and may run code.
struct Limited : Fixture {
    TFunc f;
    int calls = 0;
    std::function<void()> onCall;
    Limited() {
        f.SetDeclaration("F()");
        f.SetOnEval([this](fw::TComponent*, TArgList&, fw::Variant&) {
            ++calls;
            if (onCall) onCall();
        });
        f.SetFuncs(&library);
    }

    // The run-time error that executing the text ends with.
    std::string RunError(const std::string& text, int32_t* position = nullptr) {
        script.SetText(text);
        try {
            script.Execute();
        } catch (const ERuntimeError& e) {
            if (position) *position = e.Position();
            return e.Message();
        }
        return "<no error>";
    }
};

std::string RuntimeMessage(const std::string& text, int32_t pos) { return ERuntimeError(text, pos).Message(); }

TEST(Limits, DefaultsAndSetters) {
    TScript script;
    EXPECT_EQ(script.MaxMemory(), uint64_t(1) << 30);
    EXPECT_EQ(script.MaxMemory(), kDefaultMaxMemory);
    EXPECT_EQ(script.MaxSteps(), 0u);
    EXPECT_EQ(script.TimeLimit().count(), 0);
    script.SetMaxMemory(5);
    script.SetMaxSteps(7);
    script.SetTimeLimit(std::chrono::milliseconds(9));
    EXPECT_EQ(script.MaxMemory(), 5u);
    EXPECT_EQ(script.MaxSteps(), 7u);
    EXPECT_EQ(script.TimeLimit().count(), 9);
    script.SetTimeLimit(std::chrono::milliseconds(-3));  // no negative deadline
    EXPECT_EQ(script.TimeLimit().count(), 0);

    // The defaults stop nothing a script doing its job does: 8 MiB of text,
    // an array of 100000 strings, a million calls.
    Limited l;
    l.script.SetText(
        "S := FORMAT('%1048576d', 1); T := S + S + S + S + S + S + S + S;"
        "ARRAY(A, 100000); FOR I := 0 TO 99999 DO A[I] := FORMAT('%d', I);"
        "N := 0; WHILE N < 500000 DO N := N + 1; RESULT := LENGTH(T)");
    l.script.Execute();
    EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), 8 << 20);
}

// Every place where a script makes values grow is checked, before the value
// is made: the error is the call's that would pass the limit.
TEST(MemoryLimit, EveryGrowthPointStopsAtTheCallThatPassesIt) {
    struct Case {
        std::string text;
        std::string at;  // the call the error must point at
    };
    const Case cases[] = {
        {"S := 'x'; WHILE 1 = 1 DO S := S + S", "+ S"},
        // One directive asks for a MiB of padding, another for zeros.
        {"S := FORMAT('%1048576d%1048576d', 1, 2)", "FORMAT"},
        {"S := FORMAT('%.1048576d', 1)", "FORMAT"},
        {"ARRAY(A, 1000000)", "ARRAY"},
        {"ARRAY(A, 1); I := 1; WHILE 1 = 1 DO BEGIN I := I * 2; ARRAY(A, I) END", "ARRAY(A, I)"},
        {"S := 'x'; WHILE 1 = 1 DO INSERT(S, S, 1)", "INSERT"},
        {"S := FORMAT('%60000d', 1); ARRAY(A, 100); FOR I := 0 TO 99 DO A[I] := COPY(S, 1, 60000 - I)", "COPY"},
        // Many small values add up too.
        {"ARRAY(A, 30000); FOR I := 0 TO 29999 DO A[I] := FORMAT('%d', I)", "FORMAT"},
        // Writing into an array that another variable shares copies it.
        {"ARRAY(A, 40000); B := A; FOR I := 0 TO 99 DO BEGIN C := B; B[0] := I END", "B[0]"},
    };
    const int64_t before = fw::HeldValueBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Limited l;
        l.script.SetMaxMemory(kMiB);
        int32_t position = 0;
        EXPECT_EQ(l.RunError(c.text, &position),
                  RuntimeMessage("Memory limit of 1048576 bytes exceeded", PosOf(c.text, c.at)));
        EXPECT_EQ(position, PosOf(c.text, c.at));
        // Still usable, and the values it made count again once they go.
        l.script.SetText("RESULT := 1");
        l.script.Execute();
        EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), 1);
    }
    EXPECT_EQ(fw::HeldValueBytes(), before);
}

// The accounting stays balanced through copies, growth and shrinking, so a
// long-lived thread does not drift towards its limit.
TEST(MemoryLimit, ValuesGiveTheirBytesBackWhenTheyGo) {
    const int64_t before = fw::HeldValueBytes();
    {
        Limited l;
        l.script.SetText(
            "ARRAY(A, 10); B := A; B[1] := 'text'; ARRAY(B, 1000); ARRAY(B, 3); C := B;"
            "FOR I := 1 TO 100 DO BEGIN ARRAY(A, I); A[I - 1] := FORMAT('%50d', I) END;"
            "S := 'x'; FOR I := 1 TO 12 DO S := S + S; INSERT('ab', S, 3); DELETE(S, 1, 100);"
            "T := COPY(S, 2, 1000); U := T; INSERT('c', U, 1)");
        l.script.Execute();
        EXPECT_GT(fw::HeldValueBytes(), before);
        fw::Variant kept = l.script.GetVar("A");  // outlives the script
        l.script.SetText("X := 1");
        l.script.Compile();  // drops the variables
        EXPECT_GT(fw::HeldValueBytes(), before);
    }
    EXPECT_EQ(fw::HeldValueBytes(), before);
}

// A run counts what it adds; what its thread held before (a host's values,
// variables preset) is not its own.
TEST(MemoryLimit, CountsWhatTheRunAdds) {
    const fw::Variant big = fw::VarFromLStr(std::string(3 * kMiB, 'h'));
    Limited l;
    l.script.SetMaxMemory(2 * kMiB);
    auto runWithP = [&](const std::string& text) {
        l.script.SetText(text);
        l.script.Compile();
        l.script.SetVar("P", big);
        return MessageOf<ERuntimeError>([&] { l.script.Execute(); });
    };
    EXPECT_EQ(runWithP("T := COPY(P, 1, 1000000); RESULT := LENGTH(P)"), "<no exception>");
    EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), int(3 * kMiB));
    EXPECT_EQ(runWithP("T := COPY(P, 1, 3000000)"), RuntimeMessage("Memory limit of 2097152 bytes exceeded", 6));
    // Lifted: no limit at all.
    l.script.SetMaxMemory(0);
    l.script.SetText("S := FORMAT('%1048576d', 1); S := S + S + S; RESULT := LENGTH(S)");
    l.script.Execute();
    EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), int(3 * kMiB));
}

// Compiling counts its text and room for the tokens it holds at once before
// it reads them, and its nodes as it builds them.
TEST(MemoryLimit, CompilingCountsTextTokensAndNodes) {
    Limited l;
    l.script.SetMaxMemory(kMiB);
    const size_t longest = l.script.MaxTextLength();
    EXPECT_GT(longest, kMiB / 2);
    EXPECT_LT(longest, kMiB);
    l.script.SetText(std::string(longest, ' '));
    l.script.Compile();
    l.script.SetText(std::string(longest + 1, ' '));
    EXPECT_EQ(MessageOf<ERuntimeError>([&] { l.script.Compile(); }),
              RuntimeMessage("Memory limit of 1048576 bytes exceeded", -1));

    // A short text of many nodes: stopped while the nodes are built.
    std::string statements;
    while (statements.size() + 7 < longest) statements += "X := 1;";
    l.script.SetText(statements);
    try {
        l.script.Compile();
        ADD_FAILURE() << "compiled";
    } catch (const ERuntimeError& e) {
        EXPECT_NE(e.Message().find("Memory limit of 1048576 bytes exceeded"), std::string::npos);
        EXPECT_GT(e.Position(), 1);
    }
    EXPECT_EQ(l.script.Tree(), nullptr);
    l.script.SetMaxMemory(0);
    EXPECT_EQ(l.script.MaxTextLength(), kMaxTextLength);
    l.script.Compile();
    EXPECT_NE(l.script.Tree(), nullptr);
}

TEST(MemoryLimit, NoStringOutgrowsAnInteger) {
    EXPECT_EQ(fw::kMaxStringLength, 2147483647u);
    EXPECT_THROW(fw::ReserveString(fw::kMaxStringLength + 1), fw::ERangeError);
    fw::ReserveString(fw::kMaxStringLength);  // without a budget only the length is refused
    // In a run, whatever the memory limit, as the run's error.
    Limited l;
    l.script.SetMaxMemory(0);
    l.onCall = [] { fw::ReserveString(fw::kMaxStringLength + 1); };
    EXPECT_EQ(l.RunError("X := 1; F"), RuntimeMessage("String too long (more than 2147483647 characters)", 9));
}

// Steps are completed calls, every statement and operator among them; the
// call that would be one too many fails when it completes.
TEST(StepLimit, CountsCompletedCallsExactly) {
    Limited l;
    l.script.SetText("X := 1; X := 2; X := 3");  // three SETs and the SCRIPT call
    l.script.SetMaxSteps(4);
    l.script.Execute();
    l.script.Execute();  // each run has the whole budget
    l.script.SetMaxSteps(3);
    EXPECT_EQ(l.RunError("X := 1; X := 2; X := 3"), RuntimeMessage("Step limit of 3 calls exceeded", -1));
    EXPECT_EQ(fw::VarToInt(l.script.GetVar("X")), 3);

    const std::string loop = "WHILE 1 = 1 DO F";  // per pass: "=" and F
    l.script.SetMaxSteps(2001);
    l.calls = 0;
    EXPECT_EQ(l.RunError(loop), RuntimeMessage("Step limit of 2001 calls exceeded", PosOf(loop, "F")));
    EXPECT_EQ(l.calls, 1001);
    // Far beyond one checkpoint's stretch of calls, too.
    l.script.SetMaxSteps(100000);
    // One SET, then three calls a pass: the call beyond is a pass's "=".
    const std::string count = "I := 0; WHILE 1 = 1 DO I := I + 1";
    EXPECT_EQ(l.RunError(count), RuntimeMessage("Step limit of 100000 calls exceeded", PosOf(count, "= 1 DO")));
    EXPECT_EQ(fw::VarToInt(l.script.GetVar("I")), 33333);
    l.script.SetMaxSteps(0);
    l.script.SetText("I := 0; WHILE I < 100000 DO I := I + 1");
    l.script.Execute();
}

// A text that makes exactly that many calls: host calls F alone, or a loop
// of the library's statements and operators (one SET, three calls a pass and
// the last test, the WHILE, the SCRIPT) filled up with host calls.
std::string HostCalls(uint64_t calls) {
    std::string text = "F";
    for (uint64_t i = 2; i < calls; ++i) text += "; F";
    return calls > 1 ? text : "";
}
std::string LoopCalls(uint64_t calls) {
    const uint64_t passes = (calls - 4) / 3;
    std::string text = "I := 0; WHILE I < " + std::to_string(passes) + " DO I := I + 1";
    for (uint64_t i = 0; i < (calls - 4) % 3; ++i) text += "; F";
    return text;
}

// The run stops at a checkpoint after a stretch of calls; a limit at the end
// of a stretch, or inside one, is met at the same call.
TEST(StepLimit, ARunOfExactlyTheLimitFinishesAndOneCallMoreStops) {
    for (const uint64_t limit : {1, 2, 3, 4, 5, 1023, 1024, 1025, 2047, 2048, 2049, 3000, 3072}) {
        for (const bool loop : {false, true}) {
            if (loop && limit < 4) continue;
            const std::string text = loop ? LoopCalls(limit) : HostCalls(limit);
            SCOPED_TRACE(std::to_string(limit) + " calls: " + text.substr(0, 60));
            Limited l;
            l.script.SetMaxSteps(limit);
            EXPECT_EQ(l.RunError(text), "<no error>");
            l.script.SetMaxSteps(limit - 1);
            const std::string message = l.RunError(text);
            if (limit == 1) {
                EXPECT_EQ(message, "<no error>");  // a limit of 0 is none
            } else {
                EXPECT_EQ(message, RuntimeMessage("Step limit of " + std::to_string(limit - 1) + " calls exceeded", -1));
            }
        }
    }
}

TEST(TimeLimit, StopsRunningAndCompiling) {
    Limited l;
    l.script.SetTimeLimit(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    int32_t position = 0;
    EXPECT_EQ(l.RunError("I := 0; WHILE 1 = 1 DO I := I + 1", &position).find("Time limit of 50 ms exceeded"), 14u);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(50));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(position, 0);
    // Each run has its own deadline.
    l.script.SetText("X := 1");
    for (int i = 0; i < 3; ++i) l.script.Execute();

    // Compiling a long text takes longer than a millisecond.
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "X := X + 1;\r\n";
    l.script.SetTimeLimit(std::chrono::milliseconds(1));
    l.script.SetText(text);
    try {
        l.script.Compile();
        ADD_FAILURE() << "compiled in time";
    } catch (const ERuntimeError& e) {
        EXPECT_NE(e.Message().find("Time limit of 1 ms exceeded"), std::string::npos) << e.Message();
        EXPECT_GT(e.Position(), 0);
    }
}

// Failing element indexes complete no call, and nested where VOID passes
// they are evaluated twice a level (by the type query, then the access): the
// deadline still stops them, and compiling a CONST of them too.
// Failing indexes nested where each is evaluated twice, once by the type
// query and once by the access, as indexes that call the host are.
TEST(TimeLimit, StopsNestedFailingIndexes) {
    std::string nested = "1 DIV 0";
    for (int i = 0; i < 40; ++i) nested = "A[(" + nested + ") = F()]";
    for (const std::string& text : {"ARRAY(A, 2); X := " + nested, "CONST C = " + nested}) {
        Limited l;
        l.script.SetTimeLimit(std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(l.RunError(text).find("Time limit of 50 ms exceeded"), std::string::npos) << text;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

// Where a failed index only computes, the access raises the query's failure
// instead of evaluating the index again: the same error, in linear time.
TEST(Limits, NestedFailingIndexesEndAtOnce) {
    std::string nested = "(X + 1) DIV 0";
    for (int i = 0; i < 100; ++i) nested = "A[(" + nested + ") = X]";
    for (const std::string& text : {"ARRAY(A, 2); X := 1; Y := " + nested, "CONST X = 1; CONST C = " + nested}) {
        Limited l;
        const auto start = std::chrono::steady_clock::now();
        int32_t position = -1;
        const std::string error = l.RunError(text, &position);
        EXPECT_NE(error.find("Division by zero"), std::string::npos) << error;
        EXPECT_EQ(position, static_cast<int32_t>(text.find("DIV 0") + 1));  // positions count from 1
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    // An index that calls the host is evaluated by the query and again by
    // the access, at every level.
    Limited l;
    EXPECT_NE(l.RunError("ARRAY(A, 2); X := A[(A[(A[F() = 0] = 0)] = 0)]").find("Compared types are incompatible"),
              std::string::npos);
    EXPECT_EQ(l.calls, 8);
}

TEST(Terminate, StopsARunFromAnotherThread) {
    Limited l;
    std::atomic<bool> looping{false};
    l.onCall = [&] { looping = true; };
    std::string outcome;
    const std::string text = "WHILE 1 = 1 DO F";
    std::thread runner([&] { outcome = l.RunError(text); });
    while (!looping) std::this_thread::yield();
    l.script.Terminate();
    runner.join();
    EXPECT_EQ(outcome.rfind("Runtimeerror: Script terminated by the host [Position ", 0), 0u) << outcome;

    // A request made while nothing runs is dropped when the next run starts.
    l.script.Terminate();
    l.script.SetText("RESULT := 1");
    l.script.Execute();
    EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), 1);
}

// A search that tries every position against the whole needle takes
// minutes on this (7 Mi positions times a MiB); a stop request or the
// deadline still ends it within milliseconds, inside the call.
TEST(Limits, StopALongBuiltInPartWay) {
    const std::string text =
        "S := FORMAT('%1048576s', ' '); T := S + S + S + S + S + S + S + S; SUB := S + 'b'; F; "
        "WHILE 1 = 1 DO X := POS(SUB, T)";
    {
        Limited l;
        std::atomic<bool> searching{false};
        l.onCall = [&] { searching = true; };
        std::string outcome;
        std::chrono::steady_clock::time_point stopped;
        std::thread runner([&] {
            outcome = l.RunError(text);
            stopped = std::chrono::steady_clock::now();
        });
        while (!searching) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto asked = std::chrono::steady_clock::now();
        l.script.Terminate();
        runner.join();
        EXPECT_EQ(outcome.rfind("Runtimeerror: Script terminated by the host [Position ", 0), 0u) << outcome;
        EXPECT_LT(stopped - asked, std::chrono::seconds(2));
    }
    {
        Limited l;
        l.script.SetTimeLimit(std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(l.RunError(text).find("Time limit of 50 ms exceeded"), std::string::npos);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(Terminate, StopsCompiling) {
    Limited l;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "X := X + 1;\r\n";
    l.script.SetText(text);
    std::atomic<bool> done{false};
    std::string outcome = "<no error>";
    int32_t position = 0;
    std::thread compiler([&] {
        try {
            l.script.Compile();
        } catch (const ERuntimeError& e) {
            outcome = e.Message();
            position = e.Position();
        }
        done = true;
    });
    // Compile drops a request made before it started: ask until it ends.
    while (!done) {
        l.script.Terminate();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    compiler.join();
    EXPECT_NE(outcome.find("Script terminated by the host"), std::string::npos) << outcome;
    EXPECT_GE(position, -1);
    EXPECT_EQ(l.script.Tree(), nullptr);
}

// From the script's own host code the stop comes at once: the call that
// asked for it is the last.
TEST(Terminate, StopsAtTheCallThatAsked) {
    Limited l;
    l.onCall = [&] { l.script.Terminate(); };
    const std::string text = "X := 1; F; X := 2";
    EXPECT_EQ(l.RunError(text), RuntimeMessage("Script terminated by the host", PosOf(text, "F")));
    EXPECT_EQ(fw::VarToInt(l.script.GetVar("X")), 1);
}

// A script that a host function of another runs stops with the outer one.
TEST(Terminate, StopsAScriptRunFromTheStoppedOne) {
    Limited outer;
    Fixture inner;
    TFunc g;
    g.SetDeclaration("G()");
    g.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant&) { outer.script.Terminate(); });
    g.SetFuncs(&inner.library);
    inner.script.SetText("WHILE 1 = 1 DO G");
    outer.onCall = [&] { inner.script.Execute(); };
    const std::string text = "X := 1; F; X := 2";
    EXPECT_EQ(outer.RunError(text), RuntimeMessage("Script terminated by the host", PosOf("WHILE 1 = 1 DO G", "G")));
    EXPECT_EQ(fw::VarToInt(outer.script.GetVar("X")), 1);
}

// A host call that returns past the deadline ends the run there, however
// few calls follow; through either protocol a host call takes.
TEST(TimeLimit, AHostCallThatReturnsLateEndsTheRun) {
    Limited l;
    TFunc g;
    g.SetDeclaration("G(INTEGER)");
    g.SetOnEval([&l](fw::TComponent*, TArgList&, fw::Variant&) {
        if (l.onCall) l.onCall();
    });
    g.SetFuncs(&l.library);
    l.script.SetTimeLimit(std::chrono::milliseconds(20));
    l.onCall = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
    for (const std::string text : {"X := 1; F; X := 2", "X := 1; G(1); X := 2"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(l.RunError(text), RuntimeMessage("Time limit of 20 ms exceeded", 9));
        EXPECT_EQ(fw::VarToInt(l.script.GetVar("X")), 1);
    }
    l.onCall = {};
    l.script.SetText("X := 1; G(1); F; X := 2");
    l.script.Execute();
    EXPECT_EQ(fw::VarToInt(l.script.GetVar("X")), 2);
}

// A script that a host function runs from inside another's run: F of the
// outer one executes the inner one, whose own F may do more.
struct NestedRuns {
    Limited outer;
    Limited inner;
    NestedRuns() { outer.onCall = [this] { inner.script.Execute(); }; }
};

// The inner run may complete what the outer one has left and what its own
// limit allows, whichever is less, and the error names that limit; its calls
// are the outer one's too.
TEST(StepLimit, ARunInsideAnotherCountsForBoth) {
    struct Case {
        uint64_t outerSteps, innerSteps;
        std::string message;
    };
    // The outer run completes F, SET and SCRIPT, the inner one three SETs
    // and SCRIPT, inside F.
    const Case cases[] = {
        {7, 0, "<no error>"},
        {6, 0, RuntimeMessage("Step limit of 6 calls exceeded", -1)},
        {3, 1000, RuntimeMessage("Step limit of 3 calls exceeded", -1)},
        {1000, 2, RuntimeMessage("Step limit of 2 calls exceeded", 17)},
        {2, 2, RuntimeMessage("Step limit of 2 calls exceeded", 17)},
        {0, 4, "<no error>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outerSteps);
        SCOPED_TRACE(c.innerSteps);
        NestedRuns n;
        n.outer.script.SetMaxSteps(c.outerSteps);
        n.inner.script.SetMaxSteps(c.innerSteps);
        n.inner.script.SetText("X := 1; X := 2; X := 3");
        EXPECT_EQ(n.outer.RunError("F; Y := 1"), c.message);
    }
    // Past a checkpoint's stretch. The outer run's SET leaves 99999 calls:
    // the inner one's SET, then three calls a pass, the last a pass's SET.
    NestedRuns n;
    n.outer.script.SetMaxSteps(100000);
    const std::string count = "I := 0; WHILE 1 = 1 DO I := I + 1";
    n.inner.script.SetText(count);
    EXPECT_EQ(n.outer.RunError("X := 1; F; X := 2"),
              RuntimeMessage("Step limit of 100000 calls exceeded", PosOf(count, "I := I")));
    EXPECT_EQ(fw::VarToInt(n.inner.script.GetVar("I")), 33333);
    // Runs one after the other inside one outer run: the calls add up, an F
    // and the inner run's two SETs and SCRIPT each.
    n.outer.script.SetMaxSteps(21);
    n.inner.script.SetText("X := 1; X := 2");
    EXPECT_EQ(n.outer.RunError("F; F; F; F; F"), "<no error>");
    n.outer.calls = 0;
    EXPECT_EQ(n.outer.RunError("F; F; F; F; F; F"), RuntimeMessage("Step limit of 21 calls exceeded", 9));
    EXPECT_EQ(n.outer.calls, 6);
}

// The outer run's deadline, stop request and memory ceiling stop the inner
// run, with the outer one's limit in the message.
TEST(Limits, AnOuterRunsLimitsStopARunInsideIt) {
    const std::string loop = "WHILE 1 = 1 DO F";
    {
        NestedRuns n;
        n.outer.script.SetTimeLimit(std::chrono::milliseconds(30));
        n.inner.script.SetTimeLimit(std::chrono::milliseconds(60000));
        n.inner.script.SetText(loop);
        EXPECT_NE(n.outer.RunError("F").find("Time limit of 30 ms exceeded"), std::string::npos);
    }
    {
        // Asked before the inner run starts: it stops at its first call.
        NestedRuns n;
        n.outer.onCall = [&n] {
            n.outer.script.Terminate();
            n.inner.script.Execute();
        };
        n.inner.script.SetText("X := 1; X := 2");
        EXPECT_EQ(n.outer.RunError("F"), RuntimeMessage("Script terminated by the host", 1));
        EXPECT_EQ(fw::VarToInt(n.inner.script.GetVar("X")), 1);
    }
    {
        // Asked from another thread while the inner one runs.
        NestedRuns n;
        std::atomic<bool> looping{false};
        n.inner.onCall = [&] { looping = true; };
        n.inner.script.SetText(loop);
        std::string outcome;
        std::thread runner([&] { outcome = n.outer.RunError("F; X := 1"); });
        while (!looping) std::this_thread::yield();
        n.outer.script.Terminate();
        runner.join();
        // The stop lands at the inner loop's next completed call: its
        // condition's or F's, whichever comes first after the request.
        EXPECT_THAT(outcome, testing::AnyOf(RuntimeMessage("Script terminated by the host", PosOf(loop, "=")),
                                            RuntimeMessage("Script terminated by the host", PosOf(loop, "F"))));
        EXPECT_TRUE(n.outer.script.GetVar("X").IsEmpty());
    }
    const std::string grow = "S := 'x'; WHILE 1 = 1 DO S := S + S";
    for (const uint64_t innerMemory : {uint64_t(0), kMiB + 1, 8 * kMiB}) {
        SCOPED_TRACE(innerMemory);
        NestedRuns n;
        n.outer.script.SetMaxMemory(kMiB);
        n.inner.script.SetMaxMemory(innerMemory);
        n.inner.script.SetText(grow);
        EXPECT_EQ(n.outer.RunError("F"), RuntimeMessage("Memory limit of 1048576 bytes exceeded", PosOf(grow, "+ S")));
    }
    // The inner run's own limit, where it is the tighter one.
    NestedRuns n;
    n.outer.script.SetMaxMemory(8 * kMiB);
    n.inner.script.SetMaxMemory(kMiB);
    n.inner.script.SetText(grow);
    EXPECT_EQ(n.outer.RunError("F"), RuntimeMessage("Memory limit of 1048576 bytes exceeded", PosOf(grow, "+ S")));
    n.inner.script.SetMaxMemory(kMiB / 2);
    EXPECT_EQ(n.outer.RunError("F"), RuntimeMessage("Memory limit of 524288 bytes exceeded", PosOf(grow, "+ S")));
}

}  // namespace

namespace {

// A type query turns a failing element index into VOID; a limit reached or
// a stop asked for while the index evaluates still ends the run, with its
// own message at the call where it happened.
TEST(Limits, EndTheRunFromInsideATypeQuery) {
    struct Case {
        const char* limit;
        std::function<void(Limited&)> arm;
        std::string message;
    };
    const Case cases[] = {
        {"memory", [](Limited& l) {
             l.script.SetMaxMemory(kMiB);
             l.onCall = [] { fw::ReserveValueBytes(2 * kMiB); };
         }, "Memory limit of 1048576 bytes exceeded"},
        // ARRAY is the one call allowed, F the call beyond.
        {"steps", [](Limited& l) { l.script.SetMaxSteps(1); }, "Step limit of 1 calls exceeded"},
        {"time", [](Limited& l) {
             l.script.SetTimeLimit(std::chrono::milliseconds(1));
             l.onCall = [] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 fw::ReserveValueBytes(kMiB);  // a large value looks at the clock first
             };
         }, "Time limit of 1 ms exceeded"},
        {"terminate", [](Limited& l) { l.onCall = [&l] { l.script.Terminate(); }; },
         "Script terminated by the host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Limited l;
        c.arm(l);
        const std::string text = "ARRAY(A, 2); RESULT := TYPE(A[F()]); X := 1";
        EXPECT_EQ(l.RunError(text), RuntimeMessage(c.message, PosOf(text, "F()")));
        EXPECT_TRUE(l.script.GetVar("X").IsEmpty());
        EXPECT_EQ(l.calls, 1);
    }
    // A script error in the index is the query's answer, not the run's end.
    Limited l;
    l.onCall = [] { throw ERTE("no index"); };
    l.script.SetText("ARRAY(A, 2); RESULT := TYPE(A[F()]); X := 1");
    l.script.Execute();
    EXPECT_EQ(fw::VarToInt(l.script.GetScriptResult()), 0);
    EXPECT_EQ(fw::VarToInt(l.script.GetVar("X")), 1);
}

}  // namespace
