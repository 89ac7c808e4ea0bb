#pragma once
// Integer arithmetic of the value model: 32-bit two's complement that wraps
// on overflow (2147483647 + 1 gives -2147483648), as the host framework's
// Integer does. Signed overflow is undefined in C++, so the work is done on
// the unsigned bits and converted back, which C++20 defines as wrapping.
// Every operator, fast path and loop step that adds, subtracts, multiplies
// or negates Integers goes through these.

#include <cstdint>

namespace fw {

constexpr int32_t WrapAdd(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// -(-2147483648) is -2147483648 again.
constexpr int32_t WrapNeg(int32_t a) noexcept { return WrapSub(0, a); }

}  // namespace fw
