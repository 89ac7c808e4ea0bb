#pragma once
// The limits a host sets on a script, and the run that enforces them: one
// Compile or Execute in progress on a thread.
//
// Calls are counted by a countdown that the call protocol decrements after
// every completed call; only when it runs out does the run look at its step
// budget, its deadline and a stop request (a checkpoint). Terminate() sets
// the stop request and runs the countdown out, so the next completed call
// stops. Work the host has pending runs the countdown out too (Refill,
// CountdownToNextCall), so that a completed call needs to test the countdown
// alone to know whether it must pump. Memory is the framework's value budget
// (ValueBudget.h), which the run installs for its thread. Nothing here
// allocates.
//
// A run that host code starts while another runs on the thread (an OnEval
// handler that executes a script) runs within what the outer one has left:
// the tighter of each limit applies, its calls count for the outer one too,
// and it stops with the outer one. How deeply runs nest is bounded, as the
// stack they take is.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "Script/core/LimitConstants.h"
#include "Script/core/PendingWork.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/ValueBudget.h"

namespace Script {

struct TLimits {
    uint64_t MaxMemory = kDefaultMaxMemory;  // bytes of string and array values; 0: none
    uint64_t MaxSteps = 0;                    // completed calls; 0: none
    std::chrono::milliseconds TimeLimit{0};   // from the start of Compile or Execute; 0: none
};

inline bool CountPumpedCall() noexcept;

class TRun final : public fw::TValueBudget {
public:
    TLimits Limits;

    // A stop request; thread-safe and async-signal-safe (two lock-free stores).
    void Terminate() noexcept;

    // Memory that compiling takes (tokens, nodes, names), counted against
    // MaxMemory while the text compiles; also where a long compile looks at
    // the deadline and a stop request. Does nothing outside compiling.
    // Inline: every node and argument compiling makes is charged.
    inline void ChargeCompile(uint64_t bytes);
    void UnchargeCompile(uint64_t bytes) noexcept;

    [[noreturn]] void Exceeded(fw::TValueLimit limit) override;
    // Looks at the runs' stop requests and deadlines, this one's and those
    // it was started from.
    void Poll() override;

    // Calls completed so far in this run, while it runs on this thread: the
    // count of the chunks before and the counted part of this one. Not
    // meaningful once Terminate has run the countdown out.
    inline uint64_t CompletedCalls() const noexcept;
    // Counts that many completed calls at once, as so many completions that
    // pump nothing would: the step limit then stops the run at the same
    // call. False, with nothing counted, where the countdown has run out or
    // where a step limit's checkpoint may lie among them; the caller then
    // completes them one by one.
    inline bool CountCompletedCalls(uint64_t calls) noexcept;

private:
    friend class TRunScope;
    friend void CountdownExpired();
    friend void CountdownToNextCall() noexcept;
    friend bool CountPumpedCall() noexcept;

    static constexpr uint64_t kNoStepBudget = UINT64_MAX;

    // Nodes and names between two looks at the clock while compiling.
    static constexpr uint32_t kCompileCheckEvery = 256;
    // The most one charge lowers the ceiling by (Limits.cpp's largest budget).
    static constexpr uint64_t kLargestCharge = uint64_t(1) << 60;

    void Checkpoint();
    void Refill() noexcept;
    // The calls completed so far, counted into steps_, with the countdown's
    // chunk starting there; false where Terminate has run it out.
    bool FoldChunk() noexcept;
    // Sets the limits this run starts with under the outer one, if any.
    void Inherit(TRun* outer) noexcept;
    // Counts an inner run's calls, which have just ended, and starts a chunk
    // that ends where the budget now does.
    void CountInnerRun(uint64_t calls) noexcept;
    // Sets the countdown to the next that many calls, or to one of them
    // where work is pending, the rest owed.
    void StartChunk(int32_t calls) noexcept;
    // Raises the message of the id, formatted with the limit's value.
    [[noreturn]] void Fail(TMessageId id, const std::string& limit);

    // The countdown of the thread running this run (tCountdown there),
    // while it runs; Terminate runs it out. Terminates that are storing into
    // it are counted, so that the run does not end (and its thread cannot
    // exit) under them.
    std::atomic<std::atomic<int32_t>*> countdown_{nullptr};
    std::atomic<int32_t> terminating_{0};
    std::atomic<bool> terminate_{false};
    bool active_ = false;
    bool compiling_ = false;
    bool hasDeadline_ = false;
    int32_t chunk_ = 0;       // the countdown's value at the last refill
    // Calls of the chunk still to come where pending work ran the countdown
    // out early: the checkpoint waits for them.
    int32_t owed_ = 0;
    uint32_t compileTicks_ = 0;
    uint64_t steps_ = 0;      // calls completed up to the last checkpoint
    uint64_t compileBytes_ = 0;
    // The calls the run may complete: its own limit or what the runs it was
    // started from have left, whichever is less; and the limit to name.
    uint64_t stepBudget_ = kNoStepBudget;
    uint64_t stepLimitNamed_ = 0;
    uint64_t memoryLimitNamed_ = 0;  // the limit whose ceiling the run holds to
    int depth_ = 0;                   // this run and the runs it was started from
    bool watchClock_ = false;         // a deadline here or in an outer run
    std::chrono::steady_clock::time_point deadline_{};
    TRun* outer_ = nullptr;   // the run this one started from, on the same thread
    fw::TValueBudget* savedBudget_ = nullptr;
    int64_t savedCeiling_ = 0;
};

// The run in progress on this thread, or null. Compiling asks for it with
// every node it makes: initial-exec keeps that a thread-pointer access.
extern constinit thread_local TRun* tCurrentRun __attribute__((tls_model("initial-exec")));
// Calls until the current run's next checkpoint, or until the next call that
// pumps; outside runs it only ever refills. The call protocol decrements it
// after every call: initial-exec keeps that a thread-pointer access.
extern constinit thread_local std::atomic<int32_t> tCountdown __attribute__((tls_model("initial-exec")));

[[gnu::cold]] [[gnu::noinline]] void CountdownExpired();

// Whether the run on this thread or one it was started from has a deadline:
// host code may take long, so a host call looks at the clock when it returns.
extern constinit thread_local bool tWatchClock __attribute__((tls_model("initial-exec")));

[[gnu::cold]] [[gnu::noinline]] void PollAfterHostCall();

// Where a deadline is set, the run ends when a host call returns past it,
// not a checkpoint later.
inline void AfterHostCall() {
    if (tWatchClock) [[unlikely]]
        PollAfterHostCall();
}


// Counts a completed call that pumped while the countdown waits at one call
// for pending work: the countdown stays there, the call is counted, and the
// checkpoint comes no sooner for it. False where the call must be counted by
// CountStep instead (outside runs, or with no calls owed).
inline bool CountPumpedCall() noexcept {
    TRun* run = tCurrentRun;
    if (!run || run->owed_ == 0 || tCountdown.load(std::memory_order_relaxed) != 1) return false;
    ++run->chunk_;
    --run->owed_;
    return true;
}

// The call protocol's step after every completed call: a decrement and a
// test. Relaxed atomics compile to plain moves; Terminate's store may be
// overwritten by the running thread, and is then seen at the next
// checkpoint, at most a thousand calls later.
inline void CountStep() {
    const int32_t left = tCountdown.load(std::memory_order_relaxed) - 1;
    tCountdown.store(left, std::memory_order_relaxed);
    if (left <= 0) [[unlikely]] CountdownExpired();
}

// The tree's evaluators count a call they complete without its guard where
// the call neither pumps nor reaches a checkpoint: where the countdown stays
// above zero. Work the host has pending keeps the countdown at one call, so
// the countdown alone tells. False, with nothing counted, otherwise; a stop
// request that the store overwrites is seen as CountStep's is.
inline bool CountQuietly(int32_t calls) noexcept {
    const int32_t left = tCountdown.load(std::memory_order_relaxed) - calls;
    if (left <= 0) [[unlikely]]
        return false;
    tCountdown.store(left, std::memory_order_relaxed);
    return true;
}

// The flat code (code/Run.cpp) holds the countdown in a register while it
// runs: it takes it, counts the quiet calls of each commit off its own copy
// (falling back to the tree before the copy would reach zero) and gives it
// back before anything that can pump, fail or count calls itself. Meanwhile
// only Terminate, from another thread or a signal handler, stores into the
// countdown; StopRequested sees that at the next commit, and giving the
// copy back leaves it in place, so that the tree stops at the next
// completed call.
inline int32_t TakeCountdown() noexcept { return tCountdown.load(std::memory_order_relaxed); }
inline bool StopRequested() noexcept { return tCountdown.load(std::memory_order_relaxed) <= 0; }
inline void GiveBackCountdown(int32_t left) noexcept {
    if (tCountdown.load(std::memory_order_relaxed) > 0) [[likely]]
        tCountdown.store(left, std::memory_order_relaxed);
}

uint64_t TRun::CompletedCalls() const noexcept {
    return steps_ + static_cast<uint64_t>(int64_t(chunk_) - tCountdown.load(std::memory_order_relaxed));
}

bool TRun::CountCompletedCalls(uint64_t calls) noexcept {
    const int32_t left = tCountdown.load(std::memory_order_relaxed);
    if (left <= 0) return false;
    if (calls < static_cast<uint64_t>(left)) {
        tCountdown.store(left - static_cast<int32_t>(calls), std::memory_order_relaxed);
        return true;
    }
    // Without a step limit the checkpoints among them would only look at
    // the clock and a stop request, which the next one does as well.
    if (stepBudget_ != kNoStepBudget) return false;
    steps_ += calls;
    return true;
}

void TRun::ChargeCompile(uint64_t bytes) {
    if (!compiling_) return;
    compileBytes_ += bytes;
    const int64_t charge = static_cast<int64_t>(bytes < kLargestCharge ? bytes : kLargestCharge);
    fw::SetValueBudget(this, fw::ValueCeiling() - charge);
    if (fw::HeldValueBytes() > fw::ValueCeiling()) [[unlikely]] Exceeded(fw::TValueLimit::Memory);
    if (++compileTicks_ % kCompileCheckEvery == 0 || terminate_.load(std::memory_order_relaxed)) [[unlikely]]
        Poll();
}

// Memory a node or a name takes while the running text compiles.
inline void ChargeCompile(uint64_t bytes) {
    if (TRun* run = tCurrentRun) run->ChargeCompile(bytes);
}

// Makes a run current on this thread for one Compile or Execute. A Compile
// that an Execute starts for its own script continues that run: one
// deadline, one stop request. A run started inside kMaxRunNesting others is
// refused, with the run-ending error of the host call that started it.
class TRunScope {
public:
    enum class TPhase { Compile, Execute };
    TRunScope(TRun& run, TPhase phase);
    ~TRunScope();
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TRun& run_;
    bool continued_;
    bool wasCompiling_;
    int32_t savedCountdown_ = 0;  // the outer run's, on this thread
    bool savedWatchClock_ = false;
};

}  // namespace Script
