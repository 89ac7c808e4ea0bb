#pragma once
// The package's units: one list, from which both the package information
// resource (in its order) and the table of initialisation routines (in
// dependency order) are made.

#include <array>
#include <cstdint>
#include <string_view>

#include "Script/package/Resources.h"

namespace Script {

struct TUnitEntry {
    std::string_view Name;
    uint8_t Flags;      // TUnitFlag bits for the package information
    size_t LoadOrder;   // place in dependency order: after the units it uses
};

// In the order the package information lists them.
inline constexpr std::array<TUnitEntry, 5> kUnitList = {{
    {"Script", ufMainUnit, 1},
    {"Tokenizer", 0, 3},
    {"ScriptExceptions", 0, 2},
    {"SysInit", 0, 0},
    {"ScriptTypes", 0, 4},
}};

static_assert([] {
    std::array<bool, kUnitList.size()> seen{};
    for (const auto& unit : kUnitList) {
        if (unit.LoadOrder >= seen.size() || seen[unit.LoadOrder]) return false;
        seen[unit.LoadOrder] = true;
    }
    return true;
}(), "each unit has its own place in the dependency order");

}  // namespace Script
