#pragma once
// The host application's hooks: the message pump that a running script
// calls after every completed call, and the message box.
//
// Neither is installed by default. A host installs them once at start-up;
// with no pump installed, pumping costs one test of a flag. A host whose
// pending work is announced by a flag (a signal handler, a timer) may hand
// that flag over with the hook: the hook then runs only while the flag is
// set, instead of after every call. A hook and its context are replaced
// together: a thread running a script meanwhile calls either the old pair
// or the new one, never the new hook with the old context.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "Script/Export.h"

SCRIPT_API_BEGIN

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

namespace detail {
// What the pump tests when there is no hook, and when a hook has no flag.
extern const std::atomic<bool> kNeverPending;
extern const std::atomic<bool> kAlwaysPending;
}  // namespace detail

class TApplication {
public:
    // Handles the host's pending work and returns. May throw to stop a
    // running script; the script reports it as a run-time error.
    void ProcessMessages() {
        if (pending_.load(std::memory_order_relaxed)->load(std::memory_order_relaxed)) [[unlikely]]
            Pump();
    }
    // The hook runs after every call; with a pending flag, only while the
    // flag is set (the hook clears it, or the host does). The flag must
    // outlive the hook's installation.
    void SetProcessMessagesHook(TProcessMessagesHook hook, void* context = nullptr,
                                const std::atomic<bool>* pending = nullptr) noexcept {
        // A flag seen before its hook only makes Pump find no hook.
        if (!hook) pending_.store(&detail::kNeverPending, std::memory_order_relaxed);
        pump_.Set(hook, context);
        if (hook) pending_.store(pending ? pending : &detail::kAlwaysPending, std::memory_order_release);
    }
    bool HasProcessMessagesHook() const noexcept { return pump_.Peek() != nullptr; }
    // Whether the next ProcessMessages runs the hook.
    bool MessagesPending() const noexcept {
        return pending_.load(std::memory_order_relaxed)->load(std::memory_order_relaxed);
    }

    // Shows a text to the user and returns when it has been dismissed.
    // Without a hook the text and a line break go to standard error.
    void ShowMessage(const std::string& text);
    void SetShowMessageHook(TShowMessageHook hook, void* context = nullptr) noexcept {
        showMessage_.Set(hook, context);
    }

private:
    void Pump();

    THookSlot<TProcessMessagesHook> pump_;
    std::atomic<const std::atomic<bool>*> pending_{&detail::kNeverPending};
    THookSlot<TShowMessageHook> showMessage_;
};

namespace detail {
extern TApplication gApplication;
}

// The one application object of the process.
inline TApplication& Application() noexcept { return detail::gApplication; }

inline void ShowMessage(const std::string& text) { Application().ShowMessage(text); }

}  // namespace fw

SCRIPT_API_END
