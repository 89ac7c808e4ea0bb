// A host that pauses a run in the statement hook, the run on a thread of
// its own, and resumes it from another: the debugger's way (under TSan too).

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Script/Script.h"

using namespace Script;

namespace {

TEST(PausedHost, PausesAtEachStopAndResumesFromAnotherThread) {
    TFuncs functions;
    TScript script(functions, "S := 0; FOR I := 1 TO 3 DO S := S + I; RESULT := S");
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false, resume = false;
    int pausedAt = 0;
    std::vector<int> valuesOfS;
    script.SetStatementHook([&](const TStatementEvent& event) {
        if (event.Depth != 1) return TStatementAction::Continue;
        std::unique_lock<std::mutex> lock(mutex);
        paused = true;
        pausedAt = event.Statement.Position;
        changed.notify_all();
        changed.wait(lock, [&] { return resume; });
        resume = false;
        return TStatementAction::Continue;
    });
    std::thread run([&] { script.Execute(); });
    for (int stop = 0; stop < 3; ++stop) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return paused; });
        paused = false;
        EXPECT_EQ(pausedAt, 28);
        // The run waits: its variables hold still while the host reads them.
        valuesOfS.push_back(script.GetVar<int>("S"));
        resume = true;
        changed.notify_all();
    }
    run.join();
    EXPECT_EQ(valuesOfS, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(script.GetVar<int>("RESULT"), 6);
}

// Terminate from the host's thread while the run waits in the hook ends
// the run once the hook lets it go on.
TEST(PausedHost, TerminateWhilePausedEndsTheRun) {
    TFuncs functions;
    TScript script(functions, "I := 0; WHILE I >= 0 DO I := I + 1");
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false, resume = false;
    script.SetStatementHook([&](const TStatementEvent& event) {
        if (event.Depth != 1) return TStatementAction::Continue;
        std::unique_lock<std::mutex> lock(mutex);
        if (!paused) {
            paused = true;
            changed.notify_all();
            changed.wait(lock, [&] { return resume; });
        }
        return TStatementAction::Continue;
    });
    std::string message;
    bool finished = false;
    std::thread run([&] {
        try {
            script.Execute();
        } catch (const ERuntimeError& e) {
            message = e.Message();
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return paused || finished; });
        EXPECT_TRUE(paused) << message;
        script.Terminate();
        resume = true;
        changed.notify_all();
    }
    run.join();
    EXPECT_NE(message.find("Script terminated by the host"), std::string::npos) << message;
}

}  // namespace
