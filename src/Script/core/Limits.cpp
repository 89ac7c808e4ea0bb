#include "Script/core/Limits.h"

#include <algorithm>
#include <thread>

#include "Script/errors/ScriptExceptions.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

namespace {

// Calls between two checkpoints: a clock read every so many calls costs
// nothing measurable, and a deadline is seen within microseconds.
constexpr int32_t kCheckEvery = 1024;
// Where Terminate puts the countdown: no decrement brings it back above zero.
constexpr int32_t kTerminated = -(int32_t(1) << 30);
// Ceilings stay far inside the 64-bit range, so that the framework's room
// computations (ceiling - held) cannot overflow: a budget beyond 2^60 bytes
// (an exbibyte) is no limit in practice.
constexpr uint64_t kLargestBudget = uint64_t(1) << 60;
constexpr int64_t kNoCeiling = int64_t(1) << 62;

}  // namespace

constinit thread_local TRun* tCurrentRun = nullptr;
// Outside runs nothing is counted, but the countdown still runs out now and
// then, so that a call sees work that another thread announced.
constinit thread_local std::atomic<int32_t> tCountdown{kCheckEvery};
constinit thread_local bool tWatchClock = false;

void PollAfterHostCall() {
    if (TRun* run = tCurrentRun) run->Poll();
}

namespace {
// The chunk a countdown starts with: one call while the host has work
// pending, so that the next completed call pumps.
int32_t PendingChunk(int32_t chunk) noexcept { return fw::Application().MessagesPending() ? 1 : chunk; }
}  // namespace

void CountdownExpired() {
    if (TRun* run = tCurrentRun)
        run->Checkpoint();
    else
        tCountdown.store(PendingChunk(kCheckEvery), std::memory_order_relaxed);
}

void CountdownToNextCall() noexcept {
    const int32_t left = tCountdown.load(std::memory_order_relaxed);
    // Run out already, by counting or by Terminate.
    if (left <= 1) return;
    // The calls counted since the refill stay counted, and the checkpoint
    // still comes after the rest: the chunk shrinks by the calls it no
    // longer waits for, which it owes.
    if (TRun* run = tCurrentRun) {
        run->chunk_ -= left - 1;
        run->owed_ += left - 1;
    }
    // A Terminate that stores in between is overwritten, and seen at the
    // checkpoint this brings on.
    tCountdown.store(1, std::memory_order_relaxed);
}

void TRun::Terminate() noexcept {
    terminate_.store(true, std::memory_order_seq_cst);
    terminating_.fetch_add(1, std::memory_order_seq_cst);
    // Release: the checkpoint this forces reads the request after the countdown.
    if (std::atomic<int32_t>* countdown = countdown_.load(std::memory_order_seq_cst))
        countdown->store(kTerminated, std::memory_order_release);
    terminating_.fetch_sub(1, std::memory_order_seq_cst);
}

void TRun::Fail(TMessageId id, const std::string& limit) {
    fw::TValueBudgetPause pause;  // the error must not be refused itself
    const std::string message = limit.empty() ? LoadStr(id) : FmtLoadStr(id, {limit});
    // While compiling, the error belongs to the token being read; in a call,
    // the call node that catches it gives it its position. Either way it ends
    // the run: a type query that turns a failing index into VOID must not
    // let a run go on past its limit.
    if (compiling_) throw ERuntimeAbort(message, LastPos);
    throw ERTEAbort(message);
}

void TRun::Exceeded(fw::TValueLimit limit) {
    if (limit == fw::TValueLimit::StringLength) Fail(rteStringTooLong, std::to_string(fw::kMaxStringLength));
    Fail(rteMemoryLimit, std::to_string(memoryLimitNamed_));
}

void TRun::Poll() {
    bool clockRead = false;
    std::chrono::steady_clock::time_point now;
    // A run started from another one's host code stops with it too.
    // Once stopped, a run stays stopped: a host that catches the error and
    // calls on is stopped again at the next call.
    for (TRun* run = this; run; run = run->outer_) {
        if (run->terminate_.load(std::memory_order_relaxed)) {
            tCountdown.store(kTerminated, std::memory_order_relaxed);
            Fail(rteTerminated, {});
        }
        if (run->hasDeadline_) {
            if (!clockRead) now = std::chrono::steady_clock::now();
            clockRead = true;
            if (now >= run->deadline_) {
                tCountdown.store(kTerminated, std::memory_order_relaxed);
                Fail(rteTimeLimit, std::to_string(run->Limits.TimeLimit.count()));
            }
        }
    }
}

void TRun::Refill() noexcept {
    int32_t chunk = kCheckEvery;
    if (stepBudget_ != kNoStepBudget) {
        // The checkpoint after this chunk comes exactly at the first call
        // beyond the budget.
        const uint64_t left = stepBudget_ > steps_ ? stepBudget_ - steps_ : 0;
        if (left < static_cast<uint64_t>(kCheckEvery)) chunk = static_cast<int32_t>(left) + 1;
    }
    StartChunk(chunk);
}

void TRun::StartChunk(int32_t calls) noexcept {
    // With work pending, the first call of the chunk pumps and the rest is
    // owed: the checkpoint comes at the same call either way.
    chunk_ = PendingChunk(calls);
    owed_ = calls - chunk_;
    tCountdown.store(chunk_, std::memory_order_relaxed);
}

void TRun::Checkpoint() {
    const int32_t left = tCountdown.load(std::memory_order_acquire);
    // Run out by counting (left is then 0), or by Terminate (far below 0),
    // which leaves the count of the calls since the last checkpoint unknown.
    if (left >= 0) {
        steps_ += static_cast<uint64_t>(chunk_ - left);
        // Run out early for pending work: the chunk goes on with the calls
        // it owes, unless a stop is asked for.
        if (owed_ > 0 && !terminate_.load(std::memory_order_relaxed)) return StartChunk(owed_);
    }
    Poll();
    if (stepBudget_ != kNoStepBudget && steps_ > stepBudget_) {
        Refill();  // a host that catches the error and calls on is stopped again
        Fail(rteStepLimit, std::to_string(stepLimitNamed_));
    }
    Refill();
}

bool TRun::FoldChunk() noexcept {
    const int32_t left = tCountdown.load(std::memory_order_relaxed);
    if (left < 0) return false;
    steps_ += static_cast<uint64_t>(chunk_ - left);
    chunk_ = left;
    return true;
}

void TRun::Inherit(TRun* outer) noexcept {
    depth_ = outer ? outer->depth_ + 1 : 1;
    watchClock_ = hasDeadline_ || (outer && outer->watchClock_);
    stepBudget_ = Limits.MaxSteps != 0 ? Limits.MaxSteps : kNoStepBudget;
    stepLimitNamed_ = Limits.MaxSteps;
    // The outer run's calls so far are counted first: its count goes on
    // from there, this run's added to it when this one ends. An outer run
    // that Terminate has stopped has no count to pass on; this one then
    // stops at its first call (TRunScope).
    if (outer && outer->FoldChunk() && outer->stepBudget_ != kNoStepBudget) {
        const uint64_t left = outer->stepBudget_ > outer->steps_ ? outer->stepBudget_ - outer->steps_ : 0;
        if (left < stepBudget_) {
            stepBudget_ = left;
            stepLimitNamed_ = outer->stepLimitNamed_;
        }
    }
    // What the thread holds already is not this run's; a run started from
    // another one's host code stays inside that one's ceiling too.
    int64_t ceiling = kNoCeiling;
    memoryLimitNamed_ = Limits.MaxMemory;
    if (Limits.MaxMemory != 0)
        ceiling = fw::HeldValueBytes() + static_cast<int64_t>(std::min(Limits.MaxMemory, kLargestBudget));
    if (savedBudget_ && savedCeiling_ < ceiling) {
        ceiling = savedCeiling_;
        // The budget is the outer run's but where a host paused it.
        if (savedBudget_ == outer) memoryLimitNamed_ = outer->memoryLimitNamed_;
    }
    fw::SetValueBudget(this, ceiling);
}

void TRun::CountInnerRun(uint64_t calls) noexcept {
    steps_ += calls;
    Refill();
}

void TRun::UnchargeCompile(uint64_t bytes) noexcept {
    static_assert(kLargestCharge == kLargestBudget);
    if (!compiling_) return;
    bytes = std::min(bytes, compileBytes_);
    compileBytes_ -= bytes;
    fw::SetValueBudget(this, fw::ValueCeiling() + static_cast<int64_t>(std::min(bytes, kLargestBudget)));
}

TRunScope::TRunScope(TRun& run, TPhase phase)
    : run_(run), continued_(run.active_), wasCompiling_(run.compiling_) {
    TRun* const outer = tCurrentRun;
    if (!continued_ && outer && outer->depth_ >= kMaxRunNesting) {
        fw::TValueBudgetPause pause;
        throw ERTEAbort(FmtLoadStr(rteRunsNestedTooDeeply, {kMaxRunNesting}));
    }
    run.compiling_ = phase == TPhase::Compile;
    if (continued_) return;
    // A new run keeps the room its out-of-memory abort's message needs.
    ReserveOutOfMemoryMessage();
    run.active_ = true;
    run.terminate_.store(false, std::memory_order_relaxed);
    run.steps_ = 0;
    run.compileBytes_ = 0;
    run.compileTicks_ = 0;
    run.hasDeadline_ = run.Limits.TimeLimit.count() > 0;
    if (run.hasDeadline_) run.deadline_ = std::chrono::steady_clock::now() + run.Limits.TimeLimit;
    run.outer_ = outer;
    run.savedBudget_ = fw::CurrentValueBudget();
    run.savedCeiling_ = fw::ValueCeiling();
    run.Inherit(outer);
    savedCountdown_ = tCountdown.load(std::memory_order_relaxed);
    savedWatchClock_ = tWatchClock;
    run.Refill();
    // Stopped already: the first call sees it.
    if (savedCountdown_ < 0) tCountdown.store(kTerminated, std::memory_order_relaxed);
    run.countdown_.store(&tCountdown, std::memory_order_seq_cst);
    tWatchClock = run.watchClock_;
    tCurrentRun = &run;
}

TRunScope::~TRunScope() {
    if (run_.compiling_ && !wasCompiling_) run_.UnchargeCompile(run_.compileBytes_);
    run_.compiling_ = wasCompiling_;
    if (continued_) return;
    // No Terminate may still be storing into this thread's countdown once
    // the run is over: one that read it just before waits to be done.
    run_.countdown_.store(nullptr, std::memory_order_seq_cst);
    while (run_.terminating_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    TRun* const outer = run_.outer_;
    const int32_t left = tCountdown.load(std::memory_order_relaxed);
    if (outer && savedCountdown_ >= 0) {
        // The inner run's calls are the outer one's too. Where Terminate ran
        // the countdown out, those since the last checkpoint are not known.
        outer->CountInnerRun(run_.steps_ + (left >= 0 ? static_cast<uint64_t>(run_.chunk_ - left) : 0));
        // A stop asked of an outer run while this one ran is seen at once.
        for (TRun* r = outer; r; r = r->outer_)
            if (r->terminate_.load(std::memory_order_seq_cst)) tCountdown.store(kTerminated, std::memory_order_relaxed);
    } else {
        tCountdown.store(savedCountdown_, std::memory_order_relaxed);
    }
    tWatchClock = savedWatchClock_;
    tCurrentRun = outer;
    fw::SetValueBudget(run_.savedBudget_, run_.savedCeiling_);
    run_.outer_ = nullptr;
    run_.active_ = false;
}

}  // namespace Script
