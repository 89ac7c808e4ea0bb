#pragma once
// Reads choices out of a byte string the way libFuzzer's FuzzedDataProvider
// does, byte for byte: numbers from the end, strings from the front, the
// smallest choice once the bytes are spent. The same reading keeps the
// committed corpora meaning the same scripts, and needs no compiler's
// fuzzing header, so the tests can feed it bytes of their own.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace generator {

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) noexcept : data_(data), remaining_(size) {}

    size_t Remaining() const noexcept { return remaining_; }

    // A number in [low, high] from as many bytes off the end as the range
    // needs; low when none are left.
    template <typename T>
    T InRange(T low, T high) {
        static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(uint64_t));
        if (low > high) std::abort();
        const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
        uint64_t result = 0;
        size_t bits = 0;
        while (bits < sizeof(T) * CHAR_BIT && (range >> bits) > 0 && remaining_ != 0) {
            --remaining_;
            result = (result << CHAR_BIT) | data_[remaining_];
            bits += CHAR_BIT;
        }
        if (range != std::numeric_limits<uint64_t>::max()) result %= range + 1;
        return static_cast<T>(static_cast<uint64_t>(low) + result);
    }

    bool Bool() { return (InRange<uint8_t>(0, 255) & 1) != 0; }

    // Up to maxLength bytes off the front. A backslash escapes a second
    // one and ends the string before any other byte, so that a mutation
    // that inserts bytes lengthens the string rather than reshuffling what
    // follows.
    std::string String(size_t maxLength) {
        std::string result;
        for (size_t i = 0; i < maxLength && remaining_ != 0; ++i) {
            char next = static_cast<char>(Front());
            if (next == '\\' && remaining_ != 0) {
                next = static_cast<char>(Front());
                if (next != '\\') break;
            }
            result += next;
        }
        return result;
    }

private:
    uint8_t Front() noexcept {
        --remaining_;
        return *data_++;
    }

    const uint8_t* data_;
    size_t remaining_;
};

}  // namespace generator
