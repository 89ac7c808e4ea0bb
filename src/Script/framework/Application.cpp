#include "Script/framework/Application.h"

#include <cstdio>
#include <thread>

namespace fw {

namespace detail {
constinit const std::atomic<bool> kNeverPending{false};
constinit const std::atomic<bool> kAlwaysPending{true};
// Constant-initialised, so it is usable before and after static construction.
constinit TApplication gApplication;
}

template <typename Hook>
std::pair<Hook, void*> THookSlot<Hook>::Get() const noexcept {
    for (;;) {
        const uint32_t before = seq_.load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            Hook hook = hook_.load(std::memory_order_acquire);
            void* context = context_.load(std::memory_order_acquire);
            // Unchanged count: no replacement overlapped the two reads.
            if (seq_.load(std::memory_order_relaxed) == before) return {hook, context};
        }
        std::this_thread::yield();
    }
}

template <typename Hook>
void THookSlot<Hook>::Set(Hook hook, void* context) noexcept {
    // An odd count marks a replacement under way; writers take turns.
    uint32_t seq = seq_.load(std::memory_order_relaxed);
    while ((seq & 1) != 0 ||
           !seq_.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        std::this_thread::yield();
        seq = seq_.load(std::memory_order_relaxed);
    }
    // Release: a reader that sees either new word sees the odd count too.
    hook_.store(hook, std::memory_order_release);
    context_.store(context, std::memory_order_release);
    seq_.store(seq + 2, std::memory_order_release);
}

template class THookSlot<TProcessMessagesHook>;
template class THookSlot<TShowMessageHook>;

void TApplication::Pump() {
    const auto [hook, context] = pump_.Get();
    if (hook) hook(context);
}

void TApplication::ShowMessage(const std::string& text) {
    const auto [hook, context] = showMessage_.Get();
    if (hook) {
        hook(context, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace fw
