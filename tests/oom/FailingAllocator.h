#pragma once
// Allocation failure on demand: the program that links FailingAllocator.cpp
// replaces the global operator new, and while armed, allocation number N
// (counted from the arming, 1-based) throws std::bad_alloc; a persistent
// arming fails every allocation from N on as well. This is how the tests
// and the fuzz harness walk every point at which a host or a script can
// run out of memory.

#include <cstdint>

namespace oom {

enum class TMode { Transient, Persistent };

// Fails allocation n (n >= 1) and, when persistent, every later one.
void Arm(uint64_t n, TMode mode) noexcept;
// Back to allocations that never fail; returns how many were asked for
// while armed.
uint64_t Disarm() noexcept;
// Whether an allocation has been failed since the last Arm.
bool Injected() noexcept;
// Allocations asked for since the last Arm (while armed).
uint64_t Count() noexcept;

// Arms for its life and disarms when it goes, also on the way out of an
// exception.
class TArmed {
public:
    TArmed(uint64_t n, TMode mode) noexcept { Arm(n, mode); }
    ~TArmed() { Disarm(); }
    TArmed(const TArmed&) = delete;
    TArmed& operator=(const TArmed&) = delete;
};

// Lets allocations through while it lives, and counts none of them: for
// the test's own reading of what the code under test did.
class TPause {
public:
    TPause() noexcept;
    ~TPause();
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

private:
    bool wasArmed_;
};

}  // namespace oom
