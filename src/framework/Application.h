#pragma once
// The host application's hooks: the message pump that a running script
// calls after every completed call, and the message box.
//
// Neither is installed by default. A host installs them once at start-up;
// with no pump installed, pumping costs one test of a flag. A host whose
// pending work is announced by a flag (a signal handler, a timer) may hand
// that flag over with the hook: the hook then runs only while the flag is
// set, instead of after every call.

#include <atomic>
#include <string>

namespace fw {

using TProcessMessagesHook = void (*)(void* context);
using TShowMessageHook = void (*)(void* context, const std::string& text);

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
        if (pending_->load(std::memory_order_relaxed)) [[unlikely]]
            pump_(pumpContext_);
    }
    // The hook runs after every call; with a pending flag, only while the
    // flag is set (the hook clears it, or the host does). The flag must
    // outlive the hook's installation.
    void SetProcessMessagesHook(TProcessMessagesHook hook, void* context = nullptr,
                                const std::atomic<bool>* pending = nullptr) noexcept {
        pump_ = hook;
        pumpContext_ = context;
        pending_ = !hook ? &detail::kNeverPending : pending ? pending : &detail::kAlwaysPending;
    }
    bool HasProcessMessagesHook() const noexcept { return pump_ != nullptr; }
    // Whether the next ProcessMessages runs the hook.
    bool MessagesPending() const noexcept { return pending_->load(std::memory_order_relaxed); }

    // Shows a text to the user and returns when it has been dismissed.
    // Without a hook the text and a line break go to standard error.
    void ShowMessage(const std::string& text);
    void SetShowMessageHook(TShowMessageHook hook, void* context = nullptr) noexcept {
        showMessage_ = hook;
        showMessageContext_ = context;
    }

private:
    TProcessMessagesHook pump_ = nullptr;
    void* pumpContext_ = nullptr;
    const std::atomic<bool>* pending_ = &detail::kNeverPending;
    TShowMessageHook showMessage_ = nullptr;
    void* showMessageContext_ = nullptr;
};

namespace detail {
extern TApplication gApplication;
}

// The one application object of the process.
inline TApplication& Application() noexcept { return detail::gApplication; }

inline void ShowMessage(const std::string& text) { Application().ShowMessage(text); }

}  // namespace fw
