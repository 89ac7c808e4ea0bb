#pragma once
// The host application's hooks: the message pump that a running script
// calls after every completed call, and the message box.
//
// Neither is installed by default. A host installs them once at start-up;
// with no pump installed, pumping costs one test of a pointer. A hook and its
// context are replaced together: a thread running a script meanwhile calls
// either the old pair or the new one, never the new hook with the old context.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace fw {

using TProcessMessagesHook = void (*)(void* context);
using TShowMessageHook = void (*)(void* context, const std::string& text);

// A hook and its context, read and replaced as one (a sequence lock: a
// reader that overlaps a replacement reads again). Readers never wait for
// each other and take no lock; replacing is rare.
template <typename Hook>
class THookSlot {
public:
    // The hook alone, for the test whether one is installed.
    Hook Peek() const noexcept { return hook_.load(std::memory_order_relaxed); }

    // The pair as one replacement left it.
    std::pair<Hook, void*> Get() const noexcept;
    void Set(Hook hook, void* context) noexcept;

private:
    std::atomic<uint32_t> seq_{0};
    std::atomic<Hook> hook_{nullptr};
    std::atomic<void*> context_{nullptr};
};

class TApplication {
public:
    // Handles the host's pending work and returns. May throw to stop a
    // running script; the script reports it as a run-time error.
    void ProcessMessages() {
        if (pump_.Peek()) Pump();
    }
    void SetProcessMessagesHook(TProcessMessagesHook hook, void* context = nullptr) noexcept {
        pump_.Set(hook, context);
    }
    bool HasProcessMessagesHook() const noexcept { return pump_.Peek() != nullptr; }

    // Shows a text to the user and returns when it has been dismissed.
    // Without a hook the text and a line break go to standard error.
    void ShowMessage(const std::string& text);
    void SetShowMessageHook(TShowMessageHook hook, void* context = nullptr) noexcept {
        showMessage_.Set(hook, context);
    }

private:
    void Pump();

    THookSlot<TProcessMessagesHook> pump_;
    THookSlot<TShowMessageHook> showMessage_;
};

namespace detail {
extern TApplication gApplication;
}

// The one application object of the process.
inline TApplication& Application() noexcept { return detail::gApplication; }

inline void ShowMessage(const std::string& text) { Application().ShowMessage(text); }

}  // namespace fw
