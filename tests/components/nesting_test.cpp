// Deep texts are refused with a syntax error before they can exhaust the
// stack; texts at the limit compile, run and are released on a thread with a
// 1 MiB stack.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SCRIPT_TEST_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SCRIPT_TEST_INSTRUMENTED 1
#endif
#endif
#ifdef SCRIPT_TEST_INSTRUMENTED
constexpr size_t kStackSize = 8u << 20;  // instrumented frames are several times larger
#else
constexpr size_t kStackSize = 1u << 20;
#endif

void RunOnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Compiles and runs the text; the syntax error's message when it is refused.
std::string Outcome(const std::string& text) {
    std::string outcome;
    RunOnSmallStack([&] {
        Fixture f;
        f.script.SetText(text);
        try {
            f.script.Execute();
            outcome = "ok";
        } catch (const ESyntaxError& e) {
            outcome = e.Message();
        } catch (const std::exception& e) {
            outcome = std::string("other: ") + e.what();
        }
    });
    return outcome;
}

const std::string kTooDeep = "Nesting too deep (more than 1000 levels)";

}  // namespace

TEST(Nesting, TextsAtTheLimitWork) {
    // The statement around an expression counts too: SCRIPT and SET are two levels.
    EXPECT_EQ(Outcome("X := " + Repeat("1 + ", 997) + "1"), "ok");
    EXPECT_NE(Outcome("X := " + Repeat("1 + ", 998) + "1").find(kTooDeep), std::string::npos);
    EXPECT_EQ(Outcome("X := " + Repeat("(", 490) + "1" + Repeat(")", 490)), "ok");
    EXPECT_EQ(Outcome("X := " + Repeat("-", 990) + "1"), "ok");
    EXPECT_EQ(Outcome(Repeat("BEGIN ", 990) + "X := 1" + Repeat(" END", 990)), "ok");
    EXPECT_EQ(Outcome(Repeat("IF TRUE THEN ", 990) + "X := 1"), "ok");
    EXPECT_EQ(Outcome("X := " + Repeat("COPY(", 490) + "'a'" + Repeat(", 1, 1)", 490)), "ok");
}

TEST(Nesting, DeeperTextsAreRefusedWithAPosition) {
    const std::string texts[] = {
        "X := " + std::string(100000, '('),
        "X := " + std::string(100000, '-') + "1",
        "X := " + Repeat("1+", 100000) + "1",
        Repeat("BEGIN ", 100000),
        Repeat("IF A THEN ", 100000),
        "X := " + Repeat("A[", 100000),
        "X := " + Repeat("NOT ", 100000) + "TRUE",
    };
    for (const auto& text : texts) {
        std::string outcome = Outcome(text);
        EXPECT_NE(outcome.find(kTooDeep), std::string::npos) << text.substr(0, 20) << ": " << outcome;
        EXPECT_NE(outcome.find("[Postition "), std::string::npos);
    }
}

TEST(Nesting, BracketsAndAChainInsideThemCountTogether) {
    // Each bracket opens two reader levels; the chain below them adds its
    // tree levels: 3 + 2 * 100 + 797 is the limit.
    auto text = [](int chain) { return "X := " + Repeat("(", 100) + "1" + Repeat(" + 1", chain) + Repeat(")", 100); };
    EXPECT_EQ(Outcome(text(797)), "ok");
    EXPECT_NE(Outcome(text(798)).find(kTooDeep), std::string::npos);
}

TEST(Nesting, OrdinaryGeneratedExpressionsStayWellWithin) {
    std::string expr = "1";
    for (int i = 0; i < 400; ++i) expr += (i % 3 == 0 ? " * 2" : i % 3 == 1 ? " + 3" : " - 1");
    EXPECT_EQ(Outcome("X := " + expr), "ok");
}
