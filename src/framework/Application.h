#pragma once
// The host application's hooks: the message pump that a running script
// calls after every completed call, and the message box.
//
// Neither is installed by default. A host installs them once at start-up;
// with no pump installed, pumping costs one test of a pointer.

#include <string>

namespace fw {

using TProcessMessagesHook = void (*)(void* context);
using TShowMessageHook = void (*)(void* context, const std::string& text);

class TApplication {
public:
    // Handles the host's pending work and returns. May throw to stop a
    // running script; the script reports it as a run-time error.
    void ProcessMessages() {
        if (pump_) pump_(pumpContext_);
    }
    void SetProcessMessagesHook(TProcessMessagesHook hook, void* context = nullptr) noexcept {
        pump_ = hook;
        pumpContext_ = context;
    }
    bool HasProcessMessagesHook() const noexcept { return pump_ != nullptr; }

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
