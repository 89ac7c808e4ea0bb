// The profile: counts exact (as a hook counting under the call protocol
// finds them), times that add up, and counts per line.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Script/Script.h"
#include "support/ScriptFiles.h"

using namespace Script;
using namespace testing_support;

namespace {

// Every example, with its tree whole and packed, the script's own
// statements and the host's calls alike.
TEST(Profile, CountsWhatACountingHookCountsOverTheExamples) {
    for (const auto& path : ScriptsUnder("examples")) {
        const std::string text = ReadFile(path);
        TRunOptions options = OptionsFor(path);
        options.countStatements = true;
        const TRunOutcome hooked = RunScript(text, TWay::Reference, options);
        EXPECT_NE(hooked.counts, "") << path;
        EXPECT_EQ(RunScript(text, TWay::Profiled, options), hooked) << path;
        options.treeBudget = 0;
        EXPECT_EQ(RunScript(text, TWay::Profiled, options), hooked) << path << " packed";
    }
}

TEST(Profile, TimesAddUpWithinTheRun) {
    TFuncs functions;
    TScript script(functions,
                   "S := 0;\r\nFOR I := 1 TO 2000 DO\r\n  S := S + I;\r\nWHILE S > 0 DO S := S - 1000; RESULT := S");
    TProfile profile;
    script.SetProfile(&profile);
    script.Execute();
    std::set<const TExpr*> topLevelNodes;
    for (const auto& arg : script.Tree()->Args) topLevelNodes.insert(arg.get());
    std::chrono::nanoseconds topLevel{0}, loop{0}, body{0};
    for (const auto& statement : profile.Statements()) {
        ASSERT_NE(statement.Statement, nullptr);
        if (topLevelNodes.count(statement.Statement)) topLevel += statement.Time;
        if (statement.Statement->Function->Name == "FOR") loop = statement.Time;
        if (statement.Count == 2000) body = statement.Time;
    }
    EXPECT_GT(body.count(), 0);
    EXPECT_LE(body, loop);  // inclusive: the body's time is part of the FOR's
    EXPECT_LE(topLevel, profile.RunTime());
    // A line counts as often as its statement that ran most: line 4's
    // WHILE condition, 2002 times.
    EXPECT_EQ(profile.LineCounts(script.Text()),
              (std::vector<std::pair<int, uint64_t>>{{1, 1}, {2, 1}, {3, 2000}, {4, 2002}}));
    // An IF's count is on the line where its condition starts, not where
    // its node's position (after the THEN part) lies.
    TProfile branches;
    TScript conditional(functions, "K := 0;\r\nIF K = 0 THEN\r\n  K := 1\r\nELSE\r\n  K := 2;\r\nRESULT := K");
    conditional.SetProfile(&branches);
    conditional.Execute();
    EXPECT_EQ(branches.LineCounts(conditional.Text()),
              (std::vector<std::pair<int, uint64_t>>{{1, 1}, {2, 1}, {3, 1}, {6, 1}}));
    // A further run adds to it, until Clear.
    script.Execute();
    EXPECT_EQ(profile.LineCounts(script.Text())[2].second, 4000u);
    profile.Clear();
    EXPECT_TRUE(profile.Statements().empty());
    EXPECT_EQ(profile.RunTime().count(), 0);
}

}  // namespace
