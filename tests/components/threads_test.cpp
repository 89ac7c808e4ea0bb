// Each thread may compile and run its own scripts at the same time.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Script/errors/ScriptExceptions.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

TEST(Threads, ScriptsCompileAndRunSideBySide) {
    constexpr int kThreads = 4;
    std::vector<std::string> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &outcomes] {
            Fixture f;
            std::string outcome;
            for (int round = 0; round < 200; ++round) {
                // Every other round fails to compile, so positions and
                // messages are made while other threads parse too.
                f.script.SetText(round % 2 ? "X := (1 +" : "S := 0; FOR I := 1 TO " + std::to_string(t + 10) +
                                                               " DO S := S + I; RESULT := FORMAT('%d', S)");
                try {
                    f.script.Execute();
                    outcome = f.script.GetScriptResult().StringValue();
                } catch (const ESyntaxError& e) {
                    if (e.Position() != 9) outcome = "wrong position " + std::to_string(e.Position());
                }
            }
            outcomes[t] = outcome;
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        const int n = t + 10;
        EXPECT_EQ(outcomes[t], std::to_string(n * (n + 1) / 2));
    }
}
