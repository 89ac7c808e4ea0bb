#pragma once
// Argument type flags and the mapping between the framework's type codes and
// the language's five kinds (Boolean, Integer, Float, String, Array) or VOID.

#include <cstdint>
#include <string>

#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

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
namespace detail {
// Kinds of the type codes below 32; codes beyond that are strings (256),
// arrays of values (0x200C) or VOID.
inline constexpr TArgType kSmallCodeKinds[32] = {
    atVoid,    atVoid, atInteger, atInteger, atVoid, atFloat, atVoid, atVoid,  // 0..7
    atString,  atVoid, atVoid,    atBoolean, atVoid, atVoid,  atVoid, atVoid,  // 8..15
    atVoid,    atInteger, atVoid, atVoid,    atVoid, atVoid,  atVoid, atVoid,  // 16..23
    atVoid,    atVoid, atVoid,    atVoid,    atVoid, atVoid,  atVoid, atVoid,  // 24..31
};
}  // namespace detail

constexpr TArgType VT2AT(fw::TVarType type) noexcept {
    if (type < 32) return detail::kSmallCodeKinds[type];
    if (type == fw::varString) return atString;
    if (type == (fw::varArray | fw::varVariant)) return atArray;
    return atVoid;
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

SCRIPT_API_END
