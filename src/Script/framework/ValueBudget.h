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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "Script/Export.h"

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
SCRIPT_API extern constinit thread_local TValueAccount tValues __attribute__((tls_model("initial-exec")));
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
SCRIPT_API void ReserveValueBytes(uint64_t bytes);
// Before building a string of `length` characters (the whole new string).
SCRIPT_API void ReserveString(uint64_t length);
// Raises the budget's error for the limit, or without a budget the
// framework's ERangeError (only a string can be refused then).
[[noreturn]] void RefuseValue(TValueLimit limit);

// Work that grows with the size of a value (scanning, copying, filling)
// polls the budget every kWorkSlice bytes of it, so that a stop request or an
// expired deadline ends it within a fraction of a millisecond: a poll costs
// about as much as a few dozen bytes of the work between two.
constexpr size_t kWorkSlice = size_t(1) << 16;

// Polls the budget in force, if any. May throw.
void PollValueWork();

// Counts the bytes a loop has worked through and polls every kWorkSlice.
class TWorkMeter {
public:
    void Count(uint64_t bytes) {
        if (bytes < left_) [[likely]] {
            left_ -= bytes;
            return;
        }
        left_ = kWorkSlice;
        PollValueWork();
    }

private:
    uint64_t left_ = kWorkSlice;
};

// Calls work(at, count) for the slices of [0, size) in order, polling the
// budget between two of them: for work on a whole value that a library
// routine does in one go (a copy, a fill).
template <typename F>
void ForEachWorkSlice(size_t size, F&& work) {
    for (size_t at = 0; at < size; at += kWorkSlice) {
        if (at != 0) PollValueWork();
        work(at, std::min(kWorkSlice, size - at));
    }
}

// Appends text to out a slice at a time. The caller has reserved the room
// and checked it against the budget.
void AppendLongValueText(std::string& out, std::string_view text);
inline void AppendValueText(std::string& out, std::string_view text) {
    if (text.size() <= kWorkSlice) [[likely]]
        out.append(text);
    else
        AppendLongValueText(out, text);
}

// A copy of a text, made as AppendValueText makes it.
std::string CopyLongValueText(std::string_view text);
inline std::string CopyValueText(std::string_view text) {
    if (text.size() <= kWorkSlice) [[likely]] return std::string(text);
    return CopyLongValueText(text);
}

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
