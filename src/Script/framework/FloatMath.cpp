#include "Script/framework/FloatMath.h"

#include <cmath>

#include "Script/framework/Exception.h"

namespace fw {

namespace {

// 2^63 is exact in a double; every double below it in magnitude converts.
constexpr double kTwoTo63 = 9223372036854775808.0;

int64_t ToInt64(double whole) {
    // Written so that NaN fails the test too.
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63)) throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(whole);
}

}  // namespace

int64_t Round(double x) {
    double whole = std::trunc(x);
    const double rest = x - whole;  // exact for every finite x
    if (std::fabs(rest) > 0.5 || (std::fabs(rest) == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += rest > 0 ? 1.0 : -1.0;
    return ToInt64(whole);
}

int64_t Trunc(double x) { return ToInt64(std::trunc(x)); }

double Int(double x) noexcept { return std::trunc(x); }

double Frac(double x) noexcept { return x - std::trunc(x); }

}  // namespace fw
