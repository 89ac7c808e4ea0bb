#pragma once
// Work that host code announces to the message pump while a run goes on,
// seen by the next completed call. A call node's Eval notices it inline, so
// this is the one piece of the run's bookkeeping (core/Limits.h) that the
// nodes' header needs.

#include "Script/framework/Application.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// Makes the next completed call the last of the countdown's chunk, the calls
// counted so far staying counted, so that it takes the way that pumps.
[[gnu::cold]] [[gnu::noinline]] void CountdownToNextCall() noexcept;

// Where the host has work pending, lets the next completed call see it. A
// completed call tests only the countdown, which a run refills short while
// work is pending; this covers work announced since, by host code that ran
// on this thread (an OnEval handler, a host's node, the pump itself) before
// the library goes on to complete calls. Work announced from another thread
// or a signal handler is seen when the countdown next runs out, within
// kCheckEvery calls.
inline void NoticePendingWork() noexcept {
    if (fw::Application().MessagesPending()) [[unlikely]]
        CountdownToNextCall();
}

}  // namespace Script

SCRIPT_API_END
