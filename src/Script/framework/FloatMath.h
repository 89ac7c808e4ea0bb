#pragma once
// Rounding and splitting of floating-point numbers, as the classic system
// routines give them. Round and Trunc produce 64-bit integers; a value without
// a 64-bit result raises instead of converting unchecked.

#include <cstdint>

namespace fw {

// Nearest whole number; an exact half goes to the even neighbour (the FPU's
// default rounding), whatever rounding mode the host has set. NaN, infinities
// and results outside int64 raise EInvalidOp "Invalid floating point operation".
int64_t Round(double x);
// Rounded toward zero; the same errors as Round.
int64_t Trunc(double x);
// The whole part, rounded toward zero, as a double (-2.7 gives -2).
double Int(double x) noexcept;
// x - Int(x): the fraction with the sign of x (-2.75 gives -0.75).
double Frac(double x) noexcept;

}  // namespace fw
