#pragma once
// A map from names to values for the lookups of compiling: the readers ask
// it for every name they read (the library's functions, a script's data
// items). Names are short upper-case words, so a byte-wise hash and open
// addressing in a power-of-two table beat the standard map's general hash
// and its division by a prime. The names are views: what they view must
// outlive their entries. The first value given for a name stays.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

template <typename T>
class TNameIndex {
    static_assert(std::is_nothrow_move_assignable_v<T>, "growing moves the values and must not fail half way");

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

    // Adds the name with the value unless it is there already. When the
    // table must grow and cannot, raises std::bad_alloc with nothing changed.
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

    // Removes the name's entry; nothing for a name it lacks. Allocates
    // nothing, so that taking an entry back never fails.
    void Erase(std::string_view name) noexcept {
        if (slots_.empty()) return;
        const uint64_t hash = Hash(name);
        size_t i = hash & mask_;
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].used) return;
            if (slots_[i].hash == hash && Same(slots_[i].name, name)) break;
        }
        // Backward shift: each later entry of the run moves into the hole
        // unless its home lies cyclically after the hole, so that every
        // lookup still finds its entry before an unused slot.
        for (size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            const size_t home = slots_[j].hash & mask_;
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = TSlot{};
        --count_;
    }

    // Calls f(value) for every entry's value, for changes that keep the
    // names (positions that move down after an erase).
    template <typename F>
    void ForEachValue(F&& f) noexcept {
        for (TSlot& slot : slots_)
            if (slot.used) f(slot.value);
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

    // The new table is made before the old one is touched.
    void Grow() {
        std::vector<TSlot> grown(slots_.empty() ? 16 : 2 * slots_.size());
        const size_t mask = grown.size() - 1;
        for (TSlot& slot : slots_) {
            if (!slot.used) continue;
            size_t i = slot.hash & mask;
            while (grown[i].used) i = (i + 1) & mask;
            grown[i] = std::move(slot);
        }
        slots_.swap(grown);
        mask_ = mask;
    }

    std::vector<TSlot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace Script

SCRIPT_API_END
