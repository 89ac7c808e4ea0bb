#pragma once
// A map from names to values for the lookups of compiling: the readers ask
// it for every name they read (the library's functions, a script's data
// items). Names are short upper-case words, so a byte-wise hash and open
// addressing in a power-of-two table beat the standard map's general hash
// and its division by a prime. The names are views: what they view must
// outlive their entries. The first value given for a name stays.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Script {

template <typename T>
class TNameIndex {
public:
    // The value of the name, or null.
    const T* Find(std::string_view name) const noexcept {
        if (slots_.empty()) return nullptr;
        const uint64_t hash = Hash(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const TSlot& slot = slots_[i];
            if (!slot.used) return nullptr;
            if (slot.hash == hash && Same(slot.name, name)) return &slot.value;
        }
    }

    // Adds the name with the value unless it is there already.
    void TryEmplace(std::string_view name, T value) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const uint64_t hash = Hash(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            TSlot& slot = slots_[i];
            if (!slot.used) {
                slot = TSlot{name, hash, std::move(value), true};
                ++count_;
                return;
            }
            if (slot.hash == hash && Same(slot.name, name)) return;
        }
    }

    void Clear() noexcept {
        slots_.clear();
        mask_ = 0;
        count_ = 0;
    }

private:
    struct TSlot {
        std::string_view name;
        uint64_t hash = 0;
        T value{};
        bool used = false;
    };

    // FNV-1a over the bytes, mixed so that the low bits the table uses
    // depend on every byte.
    static uint64_t Hash(std::string_view name) noexcept {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return h ^ (h >> 29);
    }

    // A few bytes compared in place cost less than a call of memcmp.
    static bool Same(std::string_view a, std::string_view b) noexcept {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k] != b[k]) return false;
        return true;
    }

    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : 2 * old.size(), TSlot{});
        mask_ = slots_.size() - 1;
        for (TSlot& slot : old) {
            if (!slot.used) continue;
            size_t i = slot.hash & mask_;
            while (slots_[i].used) i = (i + 1) & mask_;
            slots_[i] = std::move(slot);
        }
    }

    std::vector<TSlot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace Script
