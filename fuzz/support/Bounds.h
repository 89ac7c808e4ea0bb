#pragma once
// Keeps every harness run short and small, so that a slow or greedy input
// shows up as a finding of its own instead of stalling the fuzzer.
//
// TScript's own limits (SetMaxSteps, SetMaxMemory, SetTimeLimit) are used
// as soon as it has them. Until then the message pump, which the call
// protocol runs after every completed call, counts the calls and watches
// the sanitizer's allocated bytes, and throws once either runs out.

#include <chrono>
#include <cstdint>

namespace fuzz {

constexpr uint64_t kMaxSteps = 50000;
constexpr uint64_t kMaxMemory = uint64_t{64} << 20;
constexpr std::chrono::milliseconds kTimeLimit{1000};

template <typename S>
constexpr bool kHasStepLimit = requires(S& s) {
    s.SetMaxSteps(uint64_t{1});
};
template <typename S>
constexpr bool kHasMemoryLimit = requires(S& s) {
    s.SetMaxMemory(uint64_t{1});
};
template <typename S>
constexpr bool kHasTimeLimit = requires(S& s) {
    s.SetTimeLimit(std::chrono::milliseconds{1});
};

// Installs the process-wide pump and a message box that discards its text.
// Idempotent.
void InstallHooks();

// Which bounds the pump enforces itself: those the script cannot.
void SetPumpBounds(bool steps, bool memory, bool time);

// Starts a bounded stretch: resets the pump's call count and clock and takes
// the current allocation as the base of the memory bound.
void StartBudget();

// Sets the script's limits; the pump's counting stays off for what the
// script bounds itself.
template <typename S>
void ApplyLimits(S& script) {
    InstallHooks();
    // SetMaxSteps, SetMaxMemory and SetTimeLimit replace the pump's counting.
    if constexpr (kHasStepLimit<S>) script.SetMaxSteps(kMaxSteps);
    if constexpr (kHasMemoryLimit<S>) script.SetMaxMemory(kMaxMemory);
    if constexpr (kHasTimeLimit<S>) script.SetTimeLimit(kTimeLimit);
    SetPumpBounds(!kHasStepLimit<S>, !kHasMemoryLimit<S>, !kHasTimeLimit<S>);
    StartBudget();
}

// While one is alive, nothing may evaluate script code: a pump call or a
// host function call is a finding naming what.
class TNoEvaluation {
public:
    explicit TNoEvaluation(const char* what) noexcept;
    ~TNoEvaluation();
    TNoEvaluation(const TNoEvaluation&) = delete;
    TNoEvaluation& operator=(const TNoEvaluation&) = delete;

private:
    const char* previous_;
};

// Every host function of the harnesses calls this first.
void OnHostCall(const char* name);

}  // namespace fuzz
