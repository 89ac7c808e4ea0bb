#pragma once
// Rounding and splitting of floating-point numbers, as the classic system
// routines give them. Round and Trunc produce 64-bit integers; a value without
// a 64-bit result raises instead of converting unchecked.

#include <cstdint>

#include "Script/Export.h"

namespace fw {

// Nearest whole number; an exact half goes to the even neighbour (the FPU's
// default rounding), whatever rounding mode the host has set. NaN, infinities
// and results outside int64 raise EInvalidOp "Invalid floating point operation".
SCRIPT_API int64_t Round(double x);
// Rounded toward zero; the same errors as Round.
SCRIPT_API int64_t Trunc(double x);
// The whole part, rounded toward zero, as a double (-2.7 gives -2).
SCRIPT_API double Int(double x) noexcept;
// x - Int(x): the fraction with the sign of x (-2.75 gives -0.75).
SCRIPT_API double Frac(double x) noexcept;

}  // namespace fw
