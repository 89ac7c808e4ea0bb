#pragma once
// Argument type flags and the mapping between the framework's type codes and
// the language's five kinds (Boolean, Integer, Float, String, Array) or VOID.

#include <cstdint>
#include <string>

#include "framework/Variant.h"

namespace Script {

using TArgType = int32_t;

constexpr TArgType atBoolean = 0x01;
constexpr TArgType atInteger = 0x02;
constexpr TArgType atFloat = 0x04;
constexpr TArgType atString = 0x08;
constexpr TArgType atArray = 0x10;
constexpr TArgType atVoid = 0x20;
constexpr TArgType atOpen = 0x40;
constexpr TArgType atVar = 0x80;
constexpr TArgType atFunc = 0x100;
constexpr TArgType atMult = atInteger | atFloat;
constexpr TArgType atAdd = atInteger | atFloat | atString;
constexpr TArgType atAll = 0x3F;

// The kind flag of a type code; VOID for every code that is not one of the
// five kinds (empty, null, single, currency, date, ...).
constexpr TArgType VT2AT(fw::TVarType type) noexcept {
    switch (type) {
        case fw::varSmallint:
        case fw::varInteger:
        case fw::varByte: return atInteger;
        case fw::varDouble: return atFloat;
        case fw::varOleStr:
        case fw::varString: return atString;
        case fw::varBoolean: return atBoolean;
        case fw::varArray | fw::varVariant: return atArray;
        default: return atVoid;
    }
}

// The type code that stands for a single kind; 0 for anything else.
constexpr fw::TVarType AT2VT(TArgType flags) noexcept {
    switch (flags) {
        case atBoolean: return fw::varBoolean;
        case atInteger: return fw::varInteger;
        case atFloat: return fw::varDouble;
        case atString: return fw::varString;
        case atArray: return fw::varArray | fw::varVariant;
        default: return fw::varEmpty;
    }
}

// The type text of a flag word, as every type message shows it.
std::string AT2STR(TArgType flags);

// True when both values fold to the same kind.
inline bool TypeMatch(const fw::Variant& a, const fw::Variant& b) noexcept {
    return VT2AT(a.Type()) == VT2AT(b.Type());
}

}  // namespace Script
