// The statement hook: what it sees, in which order and at which depth,
// whatever runs the script, and how it ends a run.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Script/Script.h"
#include "support/BothWays.h"
#include "support/ScriptFiles.h"

using namespace Script;
using namespace testing_support;

namespace {

struct THookFixture : ::testing::Test {
    TFuncs functions;
    TScript script{functions, ""};
    std::string seen;  // FUNCTION@position/depth of each statement
    std::function<TStatementAction(const TStatementEvent&)> also = [](const TStatementEvent&) {
        return TStatementAction::Continue;
    };

    void SetUp() override {
        script.SetStatementHook([this](const TStatementEvent& event) {
            seen += event.Statement.Function->Name + "@" + std::to_string(event.Statement.Position) + "/" +
                    std::to_string(event.Depth) + " ";
            return also(event);
        });
    }
    void Run(const std::string& text) {
        seen.clear();
        script.SetText(text);
        script.Execute();
    }
};

// A node's position is the parser's, counted from 1: an assignment's is its
// target's, an operator's its own, an IF's where its statement ends.
TEST_F(THookFixture, SeesEachStatementBodyAndConditionAtItsDepth) {
    const struct {
        const char* text;
        const char* seen;
    } cases[] = {
        {"X := 0; IF X = 0 THEN BEGIN X := 1; X := 2 END ELSE X := 3",
         "SET@1/0 ELSE@48/0 =@14/1 BEGIN@23/1 SET@29/2 SET@37/2 "},
        {"IF 1 > 2 THEN X := 1", "IF@20/0 >@6/1 "},
        {"I := 0; WHILE I < 2 DO I := I + 1", "SET@1/0 WHILE@9/0 <@17/1 SET@24/1 <@17/1 SET@24/1 <@17/1 "},
        {"I := 0; REPEAT I := I + 1 UNTIL I = 1", "SET@1/0 REPEAT@9/0 SET@16/1 =@35/1 "},
        {"FOR I := 1 TO 2 DO BEGIN X := I END", "FOR@1/0 BEGIN@20/1 SET@26/2 BEGIN@20/1 SET@26/2 "},
        {"FOR I := 2 TO 1 DO X := I", "FOR@1/0 "},
    };
    for (const auto& c : cases) {
        Run(c.text);
        EXPECT_EQ(seen, c.seen) << c.text;
    }
}

// The same statements in the same order, whatever runs them: the call
// protocol, the tree's evaluators (which a watched run keeps from the flat
// code), and each top-level statement packed; over every example and
// language test.
TEST(StatementHookTrace, IsTheSameEveryWayOverTheExamplesAndLanguageTests) {
    std::vector<std::filesystem::path> scripts = ScriptsUnder("examples");
    for (const auto& script : ScriptsUnder("tests/lang")) scripts.push_back(script);
    ASSERT_FALSE(scripts.empty());
    size_t traced = 0;
    for (const auto& path : scripts) {
        const std::string text = ReadFile(path);
        TRunOptions options = OptionsFor(path);
        options.traceStatements = true;
        const TRunOutcome reference = RunScript(text, TWay::Reference, options);
        traced += !reference.trace.empty();
        for (const TWay way : {TWay::Tree, TWay::Code}) {
            const TRunOutcome outcome = RunScript(text, way, options);
            EXPECT_EQ(outcome, reference) << path << " " << WayName(way);
        }
        options.treeBudget = 0;
        for (const TWay way : {TWay::Reference, TWay::Tree}) {
            const TRunOutcome packed = RunScript(text, way, options);
            EXPECT_EQ(packed, reference) << path << " packed, " << WayName(way);
        }
    }
    EXPECT_GE(traced, 6u);  // the rest stop before their first statement, as they test
}

// A node chooses its evaluator once and keeps it: a script run without the
// hook, then with it, then without, is watched exactly when hooked.
TEST_F(THookFixture, FollowsTheHookFromOneRunToTheNext) {
    script.SetText("S := 0; FOR I := 1 TO 3 DO IF I > 1 THEN S := S + I; RESULT := S");
    script.ClearStatementHook();
    script.Execute();
    EXPECT_EQ(seen, "");
    SetUp();
    script.Execute();
    const std::string hooked = seen;
    EXPECT_EQ(hooked, "SET@1/0 FOR@9/0 IF@52/1 >@33/2 IF@52/1 >@33/2 SET@42/2 IF@52/1 >@33/2 SET@42/2 SET@54/0 ");
    script.ClearStatementHook();
    seen.clear();
    script.Execute();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(script.GetVar<int>("RESULT"), 5);
    SetUp();
    seen.clear();
    script.Execute();
    EXPECT_EQ(seen, hooked);
}

TEST_F(THookFixture, StopsTheRunAtTheStatement) {
    also = [](const TStatementEvent& event) {
        return event.Statement.Position == 9 ? TStatementAction::Stop : TStatementAction::Continue;
    };
    try {
        Run("X := 1; Y := 2; X := 3");
        FAIL() << "the run went on";
    } catch (const ERuntimeAbort& e) {
        EXPECT_EQ(e.Message(), "Runtimeerror: Script stopped by the debugger [Position 9]");
        EXPECT_EQ(e.Position(), 9);
    }
    EXPECT_EQ(script.GetVar<int>("X"), 1);
    EXPECT_TRUE(script.GetVar("Y").IsEmpty());
    // The next run goes on from the start.
    also = [](const TStatementEvent&) { return TStatementAction::Continue; };
    script.Execute();
    EXPECT_EQ(script.GetVar<int>("X"), 3);
}

// What the hook throws ends the run at the statement, as the pump's host
// code does: nothing in the script takes it for a value.
TEST_F(THookFixture, WhatItThrowsEndsTheRun) {
    const struct {
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {[] { throw fw::Exception("paused too long"); }, "Runtimeerror: paused too long [Position 9]"},
        {[] { throw std::runtime_error("no debugger"); }, "Runtimeerror: no debugger [Position 9]"},
        {[] { throw ERuntimeError("own", 3); }, "Runtimeerror: own [Position 3]"},
    };
    for (const auto& c : cases) {
        also = [&](const TStatementEvent& event) {
            if (event.Statement.Position == 9) c.raise();
            return TStatementAction::Continue;
        };
        EXPECT_THROW(
            try { Run("A := 0; X := 1"); } catch (const ERuntimeAbort& e) {
                EXPECT_EQ(e.Message(), c.message);
                throw;
            },
            ERuntimeAbort);
    }
    also = [](const TStatementEvent&) -> TStatementAction { throw 42; };
    EXPECT_THROW(Run("X := 1"), int);
}

TEST_F(THookFixture, ReadsTheVariablesWhileAForRuns) {
    std::vector<int> seenI;
    also = [&](const TStatementEvent& event) {
        if (event.Depth == 1) seenI.push_back(event.Script.GetVar<int>("I"));
        return TStatementAction::Continue;
    };
    Run("S := 0; FOR I := 1 TO 4 DO S := S + I");
    EXPECT_EQ(seenI, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(script.GetVar<int>("S"), 10);
}

TEST_F(THookFixture, IsRefusedWhileTheScriptRuns) {
    also = [&](const TStatementEvent&) {
        script.ClearStatementHook();
        return TStatementAction::Continue;
    };
    EXPECT_THROW(Run("X := 1"), ERuntimeAbort);
    also = [&](const TStatementEvent&) {
        script.Execute();
        return TStatementAction::Continue;
    };
    EXPECT_THROW(Run("X := 1"), ERuntimeAbort);
}

}  // namespace
