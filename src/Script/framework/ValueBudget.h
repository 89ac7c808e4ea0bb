#pragma once
// How many bytes of string and array values a thread holds, and the budget
// that code running on the thread (a script) may hold of them.
//
// Every string and array buffer adds its size to its thread's count when it
// is made and takes it off again when it is freed (on whichever thread that
// happens). Code that is about to build a large value asks Reserve* first, so
// that it fails before it allocates, not after; making a buffer checks again.
// With no budget installed nothing is refused except a string longer than an
// Integer can count.

#include <cstdint>
#include <limits>

namespace fw {

// LENGTH and every position are 32-bit Integers: no string may be longer.
constexpr uint64_t kMaxStringLength = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

enum class TValueLimit : uint8_t { Memory, StringLength };

// What a thread's budget does when a limit is reached; installed by the code
// that runs under it (the script component).
class TValueBudget {
public:
    // Raises the error for the limit; never returns.
    [[noreturn]] virtual void Exceeded(TValueLimit limit) = 0;
    // Called before a long piece of work, so that a pending stop request or
    // an expired deadline ends it first. May throw.
    virtual void Poll() = 0;

protected:
    ~TValueBudget() = default;
};

namespace detail {
struct TValueAccount {
    int64_t held = 0;  // bytes in buffers made here, less those freed here
    int64_t ceiling = std::numeric_limits<int64_t>::max();  // held may not pass it
    TValueBudget* budget = nullptr;
};
// Touched by every buffer that is made or freed: initial-exec keeps that a
// plain thread-pointer access.
extern constinit thread_local TValueAccount tValues __attribute__((tls_model("initial-exec")));
}  // namespace detail

// The budget in force on this thread and the most it lets the thread hold.
inline TValueBudget* CurrentValueBudget() noexcept { return detail::tValues.budget; }
inline int64_t ValueCeiling() noexcept { return detail::tValues.ceiling; }
// Installs a budget (null for none) with its ceiling; the caller restores
// the previous pair when its code is done.
inline void SetValueBudget(TValueBudget* budget, int64_t ceiling) noexcept {
    detail::tValues.budget = budget;
    detail::tValues.ceiling = ceiling;
}
inline int64_t HeldValueBytes() noexcept { return detail::tValues.held; }

// Lifts the budget while it lives: for making the message of an error, which
// must never be refused itself.
class TValueBudgetPause {
public:
    TValueBudgetPause() noexcept : budget_(CurrentValueBudget()), ceiling_(ValueCeiling()) {
        SetValueBudget(nullptr, std::numeric_limits<int64_t>::max());
    }
    ~TValueBudgetPause() { SetValueBudget(budget_, ceiling_); }
    TValueBudgetPause(const TValueBudgetPause&) = delete;
    TValueBudgetPause& operator=(const TValueBudgetPause&) = delete;

private:
    TValueBudget* budget_;
    int64_t ceiling_;
};

// Before building values of `bytes` more bytes: raises the budget's error
// when the thread would hold more than its ceiling. Amounts below a few KiB
// pass unchecked (making the buffer counts them); large ones also poll the
// budget.
void ReserveValueBytes(uint64_t bytes);
// Before building a string of `length` characters (the whole new string).
void ReserveString(uint64_t length);
// Raises the budget's error for the limit, or without a budget the
// framework's ERangeError (only a string can be refused then).
[[noreturn]] void RefuseValue(TValueLimit limit);

// What a buffer's allocation counts; for Variant's buffers. Charging checks
// the ceiling and counts nothing when it raises.
inline void ChargeValueBytes(int64_t bytes) {
    detail::TValueAccount& a = detail::tValues;
    a.held += bytes;
    if (a.held > a.ceiling) [[unlikely]] {
        a.held -= bytes;
        RefuseValue(TValueLimit::Memory);
    }
}
inline void UnchargeValueBytes(int64_t bytes) noexcept { detail::tValues.held -= bytes; }

}  // namespace fw
