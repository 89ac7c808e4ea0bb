#include "Script/framework/ValueBudget.h"

#include "Script/framework/Exception.h"

namespace fw {

namespace detail {
constinit thread_local TValueAccount tValues;
}

namespace {
// Building this much takes long enough that a stop request or a deadline
// should be looked at first.
constexpr uint64_t kPollBytes = kWorkSlice;
// Smaller amounts are not worth a check where they are reserved: the buffer
// that holds them is counted when it is made, and error messages, which are
// short, are never refused on their way out.
constexpr uint64_t kSmallBytes = 4096;
}  // namespace

void RefuseValue(TValueLimit limit) {
    if (TValueBudget* budget = detail::tValues.budget) budget->Exceeded(limit);
    if (limit == TValueLimit::StringLength)
        throw ERangeError("String too long (more than %d characters)", {static_cast<int>(kMaxStringLength)});
    throw ERangeError("Value too large");
}

void PollValueWork() {
    if (TValueBudget* budget = detail::tValues.budget) budget->Poll();
}

void AppendLongValueText(std::string& out, std::string_view text) {
    ForEachWorkSlice(text.size(), [&](size_t at, size_t count) { out.append(text.substr(at, count)); });
}

std::string CopyLongValueText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendLongValueText(out, text);
    return out;
}

void ReserveValueBytes(uint64_t bytes) {
    detail::TValueAccount& a = detail::tValues;
    if (!a.budget || bytes < kSmallBytes) return;
    if (bytes >= kPollBytes) a.budget->Poll();
    // The ceiling stays far below the range's end (the budget clamps it), so
    // the room is computed without overflow.
    if (a.held > a.ceiling || bytes > static_cast<uint64_t>(a.ceiling - a.held)) RefuseValue(TValueLimit::Memory);
}

void ReserveString(uint64_t length) {
    if (length > kMaxStringLength) RefuseValue(TValueLimit::StringLength);
    ReserveValueBytes(length);
}

}  // namespace fw
