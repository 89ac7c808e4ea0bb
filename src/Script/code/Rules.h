#pragma once
// The rules of each kind of operator of the table (Operations.h), which the
// flat code's operations (Run.cpp) and the tree's operator evaluators
// (builtins/Plans.h) both follow: whether a row's Integer body gives the
// built-in's value for the operands (IntFits), whether its Double body's
// value does (DoubleFits: false for a Double that is not finite, the
// body's overflow or NaN, and for a comparison with NaN; Division takes no
// Doubles), and what its bodies give from Integers and from Doubles.

#include <cmath>
#include <cstdint>

#include "Script/code/Code.h"
#include "Script/framework/Variant.h"

namespace Script::code {

// What an operator's value is as a slot holds it: its kind, and its raw
// store over an inline value (scratch, or a variable the kind rule has
// passed), without a temporary Variant.
struct TIntValue {
    static constexpr fw::TVarType kType = fw::varInteger;
    static void Put(fw::Variant& slot, int32_t value) noexcept { slot.SetInlineInt(value); }
};
struct TDoubleValue {
    static constexpr fw::TVarType kType = fw::varDouble;
    static void Put(fw::Variant& slot, double value) noexcept { slot.SetInlineDouble(value); }
};
struct TBoolValue {
    static constexpr fw::TVarType kType = fw::varBoolean;
    static void Put(fw::Variant& slot, bool value) noexcept { slot.SetInlineBool(value); }
};

template <class Kind>
struct TRules;
template <>
struct TRules<Arith> {
    static constexpr bool kDoubles = true;
    static bool IntFits(int32_t, int32_t) noexcept { return true; }
    static bool DoubleFits(double, double, double value) noexcept {
        // value - value is 0 for a finite value, NaN for an infinity or NaN:
        // one instruction fewer than std::isfinite, and no constants.
        const double zero = value - value;
        return zero == zero;
    }
    using OfInts = TIntValue;
    using OfDoubles = TDoubleValue;
};
template <>
struct TRules<Divide> {
    static constexpr bool kDoubles = true;
    // A zero divisor gives an infinity or NaN, left to the body.
    static bool IntFits(int32_t, int32_t y) noexcept { return y != 0; }
    static bool DoubleFits(double, double, double value) noexcept { return TRules<Arith>::DoubleFits(0, 0, value); }
    using OfInts = TDoubleValue;
    using OfDoubles = TDoubleValue;
};
template <>
struct TRules<Division> {
    static constexpr bool kDoubles = false;
    // A zero divisor and the one overflowing quotient are the body's.
    static bool IntFits(int32_t x, int32_t y) noexcept { return y != 0 && !(y == -1 && x == INT32_MIN); }
    static bool DoubleFits(double, double, int32_t) noexcept { return false; }
    using OfInts = TIntValue;
    using OfDoubles = TIntValue;  // never made: no Doubles
};
template <>
struct TRules<Compare> {
    static constexpr bool kDoubles = true;
    static bool IntFits(int32_t, int32_t) noexcept { return true; }
    static bool DoubleFits(double x, double y, bool) noexcept { return !std::isnan(x) && !std::isnan(y); }
    using OfInts = TBoolValue;
    using OfDoubles = TBoolValue;
};

}  // namespace Script::code
