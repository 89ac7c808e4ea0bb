// The application's hooks are replaced together with their contexts: a
// thread that pumps or shows a message while another replaces them calls
// the old pair or the new one, never a new hook with an old context.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Script/framework/Application.h"

namespace {

struct Context {
    int id;
};
Context gFirst{1};
Context gSecond{2};
std::atomic<long> gCalls{0};
std::atomic<long> gMismatches{0};

void Check(void* context, const Context& expected) {
    gCalls.fetch_add(1, std::memory_order_relaxed);
    if (context != &expected) gMismatches.fetch_add(1, std::memory_order_relaxed);
}
void PumpFirst(void* context) { Check(context, gFirst); }
void PumpSecond(void* context) { Check(context, gSecond); }
void ShowFirst(void* context, const std::string&) { Check(context, gFirst); }
void ShowSecond(void* context, const std::string&) { Check(context, gSecond); }

TEST(ApplicationHooks, HookAndContextChangeAsOne) {
    fw::TApplication& app = fw::Application();
    app.SetProcessMessagesHook(PumpFirst, &gFirst);
    app.SetShowMessageHook(ShowFirst, &gFirst);
    std::atomic<bool> stop{false};
    std::thread user([&] {
        const std::string text = "x";
        while (!stop.load(std::memory_order_relaxed)) {
            app.ProcessMessages();
            app.ShowMessage(text);
        }
    });
    while (gCalls.load() < 1000) std::this_thread::yield();
    // The fences keep the compiler from merging the replacements into one.
    for (int i = 0; i < 200000; ++i) {
        app.SetProcessMessagesHook(PumpSecond, &gSecond);
        app.SetShowMessageHook(ShowSecond, &gSecond);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        app.SetProcessMessagesHook(PumpFirst, &gFirst);
        app.SetShowMessageHook(ShowFirst, &gFirst);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    stop = true;
    user.join();
    app.SetProcessMessagesHook(nullptr);
    app.SetShowMessageHook(nullptr);
    EXPECT_FALSE(app.HasProcessMessagesHook());
    EXPECT_EQ(gMismatches.load(), 0) << "of " << gCalls.load() << " calls";
}

}  // namespace
