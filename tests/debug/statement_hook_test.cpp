// The statement hook: what it sees, in which order and at which depth, and
// how it ends a run.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Script/Script.h"

using namespace Script;

namespace {

struct TSeen {
    std::string function;
    int32_t position;
    int depth;
    bool operator==(const TSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSeen& seen) {
    return out << seen.function << "@" << seen.position << "/" << seen.depth;
}

struct THookFixture : ::testing::Test {
    TFuncs functions;
    TScript script{functions, ""};
    std::vector<TSeen> seen;

    void SetUp() override {
        script.SetStatementHook([this](const TStatementEvent& event) {
            seen.push_back({event.Statement.Function->Name, event.Statement.Position, event.Depth});
            return TStatementAction::Continue;
        });
    }
    void Run(const std::string& text) {
        seen.clear();
        script.SetText(text);
        script.Execute();
    }
};

TEST_F(THookFixture, SeesEveryStatementWithItsDepthInOrder) {
    // A node's position is its token's, counted from 1: an assignment's
    // is its target's, an IF ... ELSE's its ELSE's, an operator's its own.
    Run("X := 0; IF X = 0 THEN BEGIN X := 1; X := 2 END ELSE X := 3");
    const std::vector<TSeen> expected = {
        {"SET", 1, 0}, {"ELSE", 48, 0}, {"=", 14, 1}, {"BEGIN", 23, 1}, {"SET", 29, 2}, {"SET", 37, 2},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
