#include "framework/Application.h"

#include <cstdio>

namespace fw {

namespace detail {
constinit const std::atomic<bool> kNeverPending{false};
constinit const std::atomic<bool> kAlwaysPending{true};
// Constant-initialised, so it is usable before and after static construction.
constinit TApplication gApplication;
}

void TApplication::ShowMessage(const std::string& text) {
    if (showMessage_) {
        showMessage_(showMessageContext_, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace fw
