#pragma once
// Runs a test body on a thread with a small stack, so that a text that would
// recurse deeply shows it as a crash instead of passing on the main
// thread's large one.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SCRIPT_TEST_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SCRIPT_TEST_INSTRUMENTED 1
#endif
#endif
#ifdef SCRIPT_TEST_INSTRUMENTED
inline constexpr size_t kSmallStackSize = 8u << 20;  // instrumented frames are several times larger
#else
inline constexpr size_t kSmallStackSize = 1u << 20;
#endif

inline void RunOnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kSmallStackSize);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace testing_support
