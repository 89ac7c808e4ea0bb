/*
 * Converts integers and doubles to and from text, changes the case of texts, and copies, inserts,
 * deletes and finds within them at positions counted from 1. Printing a double runs in stages:
 * FloatToStrF sets the sign aside, SignificantDigits or FixedDigits has the magnitude written out
 * and parsed into a DecimalDigits, exact ties are rounded again away from zero, and the chosen
 * format then lays out the digits. Reading a double goes the other way, with TryStrToFloat
 * normalising the text before ReadFloat parses it. The Try functions report bad input by returning
 * false, and the StrTo functions turn that into EConvertError.
 */
#include "Script/framework/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "Script/framework/CharCase.h"
#include "Script/framework/Exception.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/TextSearch.h"
#include "Script/framework/ValueBudget.h"

namespace fw {

namespace {

// Works on a copy of s, which f then changes in place, slice by slice. f maps one byte to one
// byte, so the length stays the same.
template <typename F>
std::string MapChars(std::string_view s, F f) {
    std::string out = CopyValueText(s);
    ForEachWorkSlice(out.size(), [&](size_t at, size_t count) {
        for (char& c : std::span(out.data() + at, count)) c = f(c);
    });
    return out;
}

// Val-style blanks: a line break is not one.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The float <-> text primitives everything below is built on. The standard
// ones are exact and locale-free; a C++ library without the floating-point
// to_chars/from_chars (WebAssembly's) gets the C library's strtod and
// snprintf instead, which round correctly too and follow the C locale, the
// one a program runs in until it calls setlocale.
enum class TReadFloat { Ok, OutOfRange, Invalid };

// ReadFloat: the whole of [first, last) as a decimal number, an optional '-',
// digits with an optional '.' and an optional exponent. OutOfRange when the
// value is beyond the double range or so small that it reads as zero.
// WriteScientific and WriteFixed: a finite value >= 0 as "d.ddde+XX" with
// `precision` decimals or as "ddd.ddd" with `decimals` decimals; they return
// the end of the text.
#if defined(__cpp_lib_to_chars) && !defined(SCRIPT_FLOAT_TEXT_FALLBACK)

TReadFloat ReadFloat(const char* first, const char* last, double& value) {
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    // The end is checked before the error code, so a number followed by other characters is
    // Invalid even when its digits also overflow: "1E999x" is not OutOfRange.
    if (res.ptr != last) return TReadFloat::Invalid;
    if (res.ec == std::errc::result_out_of_range) return TReadFloat::OutOfRange;
    return res.ec == std::errc() ? TReadFloat::Ok : TReadFloat::Invalid;
}

// The error code is not looked at, so the caller's buffer must have room for the whole text. The
// same holds for WriteFixed.
char* WriteScientific(char* first, char* last, double magnitude, int precision) {
    return std::to_chars(first, last, magnitude, std::chars_format::scientific, precision).ptr;
}

char* WriteFixed(char* first, char* last, double magnitude, int decimals) {
    return std::to_chars(first, last, magnitude, std::chars_format::fixed, decimals).ptr;
}

#else

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

TReadFloat ReadFloat(const char* first, const char* last, double& value) {
    // strtod also takes blanks, '+', hex, INF and NAN: check the form first.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // nonZero tells a true zero from an underflow: "0.000" and "1E-400" both come out of strtod as
    // 0.0, but the second has a digit other than 0 before its exponent.
    bool digits = false, point = false, nonZero = false;
    for (; p < last; ++p) {
        if (IsDigit(*p)) {
            digits = true;
            nonZero = nonZero || *p != '0';
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return TReadFloat::Invalid;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) ++p;
        const char* exponent = p;
        while (p < last && IsDigit(*p)) ++p;
        // An exponent mark needs at least one digit after it, so "1E" and "1E+" are refused.
        if (p == exponent) return TReadFloat::Invalid;
    }
    if (p != last) return TReadFloat::Invalid;
    const std::string text(first, last);  // strtod wants a terminated text
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (std::isinf(parsed) || (parsed == 0.0 && nonZero)) return TReadFloat::OutOfRange;
    value = parsed;
    return TReadFloat::Ok;
}

// snprintf returns the length the full text would have had, or a negative number on failure. The
// clamp keeps the end inside the buffer and before the terminating zero.
char* Printed(char* first, char* last, int length) {
    return first + std::clamp<std::ptrdiff_t>(length, 0, last - first - 1);
}

char* WriteScientific(char* first, char* last, double magnitude, int precision) {
    return Printed(first, last, std::snprintf(first, static_cast<size_t>(last - first), "%.*e", precision, magnitude));
}

char* WriteFixed(char* first, char* last, double magnitude, int decimals) {
    return Printed(first, last, std::snprintf(first, static_cast<size_t>(last - first), "%.*f", decimals, magnitude));
}

#endif

}  // namespace

std::string UpperCase(std::string_view s) { return MapChars(s, AsciiUpper); }
std::string LowerCase(std::string_view s) { return MapChars(s, AsciiLower); }

std::string AnsiUpperCase(std::string_view s) { return MapChars(s, AnsiUpper); }
std::string AnsiLowerCase(std::string_view s) { return MapChars(s, AnsiLower); }

std::string IntToStr(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
    // hence the string built from the two ends.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Takes leading blanks, one sign, an optional base prefix and then digits up to the very end, so a
// trailing blank makes the text invalid. value is written on success alone. The sign goes before
// the prefix: "-$10" is -16, while "$-10" fails because from_chars reads no minus into an unsigned
// type.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size()) {
        switch (s[i]) {
            case '$':
            case 'x':
            case 'X': base = 16; ++i; break;
            case '&': base = 8; ++i; break;
            case '%': base = 2; ++i; break;
            // A leading 0 by itself does not mean octal: "010" is 10. It is skipped just when an x
            // follows.
            case '0':
                if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                    base = 16;
                    i += 2;
                }
                break;
            default: break;
        }
    }
    // Catches an empty text as well as a bare sign or prefix, such as "-" or "$".
    if (i >= s.size()) return false;
    uint64_t magnitude = 0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    auto res = std::from_chars(first, last, magnitude, base);
    if (res.ec != std::errc() || res.ptr != last) return false;
    if (base != 10) {
        // A prefixed text is a 32-bit pattern: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) return false;
        // A sign before a pattern negates the pattern's value: "-$FFFFFFFF" is -(-1), that is 1,
        // and "-$80000000" wraps to -2147483648 again.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        value = negative ? WrapNeg(bits) : bits;
        return true;
    }
    if (negative) {
        // The negative range reaches one further than the positive one. 2147483648 becomes
        // -2147483648 in the cast, and WrapNeg leaves that as it is, where a plain negation would
        // overflow.
        if (magnitude > 2147483648ull) return false;
        value = WrapNeg(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
    } else {
        if (magnitude > 2147483647ull) return false;
        value = static_cast<int32_t>(magnitude);
    }
    return true;
}

int32_t StrToInt(std::string_view s) {
    int32_t value = 0;
    if (!TryStrToInt(s, value)) throw EConvertError("'%s' is not a valid integer value", {s});
    return value;
}

// Blanks at both ends are dropped here, unlike in TryStrToInt. value is left alone when the result
// is false.
bool TryStrToFloat(std::string_view s, double& value, char decimalSeparator) noexcept {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    if (b == e) return false;
    std::string text(s.substr(b, e - b));
    if (decimalSeparator != '.') {
        // With another separator in force a point is an error, not a second way to write decimals:
        // with ',' the text "1.5" fails and "1,5" becomes "1.5" for ReadFloat. Without this check
        // both would be accepted.
        if (text.find('.') != std::string::npos) return false;
        std::replace(text.begin(), text.end(), decimalSeparator, '.');
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // ReadFloat takes no '+', so it is skipped here.
    if (*first == '+') {
        ++first;
        // from_chars takes its own '-', which must not follow a '+'.
        if (first == last || *first == '-') return false;
    }
    double parsed = 0;
    const TReadFloat read = ReadFloat(first, last, parsed);
    if (read == TReadFloat::OutOfRange) {
        // Too small to hold is zero ("1E-400"), as in the classic conversion;
        // too large stays an error.
        const std::string_view t(first, static_cast<size_t>(last - first));
        // ReadFloat gives one result for both ends of the range, so the sign of the exponent
        // decides: "1E-400" gives 0, "-1E-400" gives -0.0, and "1E400" fails.
        const size_t e = t.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= t.size() || t[e + 1] != '-') return false;
        value = t[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    // from_chars also accepts words such as "inf" and "nan"; the finiteness test refuses them.
    if (read != TReadFloat::Ok || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view s, char decimalSeparator) {
    double value = 0;
    if (!TryStrToFloat(s, value, decimalSeparator))
        throw EConvertError("'%s' is not a valid floating point value", {s});
    return value;
}

namespace {

// The decimal digits of a finite |value|: d[0].d[1]d[2]... x 10^exp, without
// trailing zeros; n == 0 means zero. Room for every digit a fixed form of the
// largest double with 19 decimals can show.
constexpr int kMaxDigits = 340;

// 1234.5 is held as "12345" with exp 3, and 0.0125 as "125" with exp -2. Elements of d from n on
// hold no digits of the value; DigitAt reads such places as '0'.
struct DecimalDigits {
    char d[kMaxDigits];
    int n = 0;
    int exp = 0;
};

// Reads to_chars output, scientific ("1.25e+02") or fixed ("0.0125").
DecimalDigits ParseDigits(const char* p, const char* end) {
    DecimalDigits g;
    int intDigits = 0;
    bool inFraction = false;
    int leadingZeros = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        if (!inFraction) ++intDigits;
        // Zeros before the first other digit are counted, not stored, since each moves the
        // exponent down by one.
        if (g.n == 0 && *p == '0') {
            ++leadingZeros;
            continue;
        }
        if (g.n < kMaxDigits) g.d[g.n++] = *p;
    }
    int e = 0;
    // from_chars takes a '-' but no '+', so a plus is stepped over.
    if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, e);
    // For "1.25e+02" this is 2 + 1 - 1 - 0 = 2. For "0.0125" it is 0 + 1 - 1 - 2 = -2, the two
    // zeros being the one before the point and the one after it.
    g.exp = e + intDigits - 1 - leadingZeros;
    while (g.n > 0 && g.d[g.n - 1] == '0') --g.n;
    return g;
}

// |value| = m * 2^e with m odd.
struct BinaryParts {
    uint64_t m = 0;
    int e = 0;
};

// frexp gives a fraction in [0.5, 1), and scaling it by 2^53 makes it a whole number without loss.
// Halving until it is odd then gives the unique form: 2.5 becomes 5 * 2^-1. Zero keeps m at 0,
// which the loop must test for or it would not end.
BinaryParts Decompose(double magnitude) {
    int exp2 = 0;
    const double fraction = std::frexp(magnitude, &exp2);
    BinaryParts b{static_cast<uint64_t>(std::ldexp(fraction, 53)), exp2 - 53};
    while (b.m != 0 && (b.m & 1) == 0) {
        b.m >>= 1;
        ++b.e;
    }
    return b;
}

// Whether |value| is exactly N * 10^q with N an odd multiple of 5, that is a
// tie when rounded to the place 10^(q+1). to_chars breaks such ties to even;
// the classic conversion breaks them away from zero.
bool IsTieAt(const BinaryParts& b, int q) {
    // N is odd, so every factor of two in N * 10^q comes from 10^q, and the binary exponent must
    // be q itself.
    if (b.m == 0 || b.e != q) return false;
    // Below zero, N is m * 5^-q, which is odd and a multiple of 5 already. 0.125 is 1 * 2^-3, or
    // 125 * 10^-3, so it is a tie when rounded to two decimals.
    if (q < 0) return true;
    if (q + 1 > 22) return false;  // 5^23 exceeds every 53-bit mantissa
    uint64_t p = 1;
    // From zero up, m is N * 5^q, so N is a multiple of 5 when 5^(q+1) divides m. 25 with q = 0
    // gives 25 % 5 == 0, a tie when rounded to tens.
    for (int i = 0; i <= q; ++i) p *= 5;
    return b.m % p == 0;
}

// Keeps `keep` significant digits, a tie or more going away from zero.
void RoundDigits(DecimalDigits& g, int keep);

// |value| rounded to `count` significant digits (1..17).
DecimalDigits SignificantDigits(double magnitude, int count) {
    if (magnitude == 0.0) return DecimalDigits{};
    char buf[64];
    // Scientific form shows one digit before the point, so count digits need count - 1 decimals.
    DecimalDigits g = ParseDigits(buf, WriteScientific(buf, buf + sizeof buf, magnitude, count - 1));
    const BinaryParts b = Decompose(magnitude);
    // A tie sits one digit below the last kept one; a carry may have raised exp by one.
    if (b.e == g.exp - count || b.e == g.exp - 1 - count) {
        // The exponent test is a cheap filter; this second conversion, one digit longer, runs for
        // the few values that may be ties. For a real tie the longer text is exact. 2.5 to one
        // digit first reads "2", then "2.5", which rounds to 3. 9.5 first reads "1e+01", the
        // carried case, and its longer text brings exp back to 0 for the check.
        DecimalDigits longer = ParseDigits(buf, WriteScientific(buf, buf + sizeof buf, magnitude, count));
        if (IsTieAt(b, longer.exp - count)) {
            RoundDigits(longer, count);
            return longer;
        }
    }
    return g;
}

// Looks at the first dropped digit alone, so the digits passed in must not have been rounded up to
// a 5 already. A negative keep means the value lies more than one place below the last one shown,
// and gives zero.
void RoundDigits(DecimalDigits& g, int keep) {
    if (keep >= g.n) return;
    if (keep < 0) {
        g.n = 0;
        return;
    }
    const bool up = g.d[keep] >= '5';
    g.n = keep;
    if (up) {
        // The carry runs left over nines, which become trailing zeros and are cut: "1995" kept to
        // 3 digits gives "2" with the same exp. If all are nines, or keep is 0, a single 1 one
        // place higher remains: "995" kept to 2 gives "1" with exp raised by one, and 0.5 rounded
        // to no decimals gives 1.
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9') --i;
        if (i < 0) {
            g.d[0] = '1';
            g.n = 1;
            ++g.exp;
        } else {
            ++g.d[i];
            g.n = i + 1;
        }
    }
    while (g.n > 0 && g.d[g.n - 1] == '0') --g.n;
}

// Places on either side of the stored digits read as zero, which restores the trailing zeros that
// were cut and supplies those after the point in a value like 0.05.
char DigitAt(const DecimalDigits& g, int i) { return i >= 0 && i < g.n ? g.d[i] : '0'; }

// The exponent's digits are padded with zeros to minDigits: 5 with plus and 4 gives "+0005". A
// minus is written whether plus is set or not.
void AppendExponent(std::string& out, int exp, bool plus, int minDigits) {
    if (exp < 0) out += '-';
    else if (plus) out += '+';
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, exp < 0 ? -exp : exp);
    for (auto len = res.ptr - buf; len < minDigits; ++len) out += '0';
    out.append(buf, res.ptr);
}

// Digits of |value| rounded to `decimals` places.
DecimalDigits FixedDigits(double magnitude, int decimals) {
    if (magnitude == 0.0) return DecimalDigits{};
    // Room for the largest double: 309 digits, the point and 19 decimals.
    char buf[kMaxDigits + 16];
    const BinaryParts b = Decompose(magnitude);
    const bool tie = IsTieAt(b, -decimals - 1);
    // A tie is written with one more decimal, which makes the text exact, and then rounded away
    // from zero: 0.125 to two decimals is read as "125" with exp -1, keeps -1 + 1 + 2 = 2 digits
    // and becomes 0.13, where to_chars alone gives 0.12.
    DecimalDigits g = ParseDigits(buf, WriteFixed(buf, buf + sizeof buf, magnitude, decimals + (tie ? 1 : 0)));
    if (tie) RoundDigits(g, g.exp + 1 + decimals);
    return g;
}

// "1234.50" or "1,234.50" for a rounded |value|.
void AppendFixed(std::string& out, const DecimalDigits& g, int decimals, char thousands, char decimalSep) {
    if (g.n == 0 || g.exp < 0) {
        out += '0';
    } else {
        const int intDigits = g.exp + 1;
        for (int i = 0; i < intDigits; ++i) {
            // A separator goes in where a multiple of three digits is left: in 1234 that is at i =
            // 1, before the 2. A thousands of '\0' turns grouping off.
            if (thousands != '\0' && i > 0 && (intDigits - i) % 3 == 0) out += thousands;
            out += DigitAt(g, i);
        }
    }
    if (decimals > 0) {
        out += decimalSep;
        // Decimal k has index exp + k: for 1234.5 with exp 3, k = 1 reads the 5 at index 4 and k =
        // 2 lies past the end and gives '0'.
        for (int k = 1; k <= decimals; ++k) out += g.n == 0 ? '0' : DigitAt(g, g.exp + k);
    }
}

// The classic currency layouts; S is the currency string, 1 the amount.
void AppendCurrency(std::string& out, std::string_view amount, bool negative, const TFormatSettings& fs) {
    // The amount comes without a sign, since each negative layout places its own minus or
    // parentheses. Layout 0 is the default branch in both switches, so a setting beyond the known
    // layouts is shown that way too.
    const std::string& cs = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
            case 1: out.append(amount).append(cs); break;
            case 2: out.append(cs).append(" ").append(amount); break;
            case 3: out.append(amount).append(" ").append(cs); break;
            default: out.append(cs).append(amount); break;
        }
        return;
    }
    switch (fs.NegCurrFormat) {
        case 1: out.append("-").append(cs).append(amount); break;
        case 2: out.append(cs).append("-").append(amount); break;
        case 3: out.append(cs).append(amount).append("-"); break;
        case 4: out.append("(").append(amount).append(cs).append(")"); break;
        case 5: out.append("-").append(amount).append(cs); break;
        case 6: out.append(amount).append("-").append(cs); break;
        case 7: out.append(amount).append(cs).append("-"); break;
        case 8: out.append("-").append(amount).append(" ").append(cs); break;
        case 9: out.append("-").append(cs).append(" ").append(amount); break;
        case 10: out.append(amount).append(" ").append(cs).append("-"); break;
        case 11: out.append(cs).append(" ").append(amount).append("-"); break;
        case 12: out.append(cs).append(" -").append(amount); break;
        case 13: out.append(amount).append("- ").append(cs); break;
        case 14: out.append("(").append(cs).append(" ").append(amount).append(")"); break;
        case 15: out.append("(").append(amount).append(" ").append(cs).append(")"); break;
        default: out.append("(").append(cs).append(amount).append(")"); break;
    }
}

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    // signbit is also true for -0.0; the formats below leave the sign out when no digits remain.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    const char sep = settings.DecimalSeparator;
    std::string out;
    out.reserve(32);
    switch (format) {
        case TFloatFormat::ffGeneral: {
            precision = std::clamp(precision, 1, 17);
            const DecimalDigits g = SignificantDigits(magnitude, precision);
            if (g.n == 0) return "0";
            if (negative) out += '-';
            // Plain notation covers exponents from -5 to precision - 1. With precision 15, 0.00001
            // is written out while 0.000001 becomes "1E-6" and 10^15 becomes "1E15".
            if (g.exp >= precision || g.exp < -5) {
                out += g.d[0];
                if (g.n > 1) {
                    out += sep;
                    out.append(g.d + 1, static_cast<size_t>(g.n - 1));
                }
                out += 'E';
                AppendExponent(out, g.exp, false, 0);
            } else if (g.exp >= 0) {
                // DigitAt fills in cut zeros: 1200 is stored as "12" with exp 3.
                for (int i = 0; i <= g.exp; ++i) out += DigitAt(g, i);
                if (g.n > g.exp + 1) {
                    out += sep;
                    out.append(g.d + g.exp + 1, static_cast<size_t>(g.n - g.exp - 1));
                }
            } else {
                out += '0';
                out += sep;
                // Zeros between the point and the first digit: 0.0125 has exp -2 and needs one.
                out.append(static_cast<size_t>(-g.exp - 1), '0');
                out.append(g.d, static_cast<size_t>(g.n));
            }
            return out;
        }
        case TFloatFormat::ffExponent: {
            precision = std::clamp(precision, 1, 17);
            const DecimalDigits g = SignificantDigits(magnitude, precision);
            if (negative && g.n > 0) out += '-';
            out += DigitAt(g, 0);
            if (precision > 1) {
                out += sep;
                for (int i = 1; i < precision; ++i) out += DigitAt(g, i);
            }
            out += 'E';
            // Here digits is the least number of exponent digits: 1234.5 with precision 5 and
            // digits 4 gives "1.2345E+0003". Zero has no exponent of its own and shows 0.
            AppendExponent(out, g.n == 0 ? 0 : g.exp, true, std::clamp(digits, 0, 4));
            return out;
        }
        case TFloatFormat::ffFixed:
        case TFloatFormat::ffNumber:
        case TFloatFormat::ffCurrency: {
            // The cap of 18, plus the one extra decimal FixedDigits takes for a tie, is what the
            // digit buffers are sized for.
            const int decimals = std::clamp(digits, 0, 18);
            const DecimalDigits g = FixedDigits(magnitude, decimals);
            const char thousands = format == TFloatFormat::ffFixed ? '\0' : settings.ThousandSeparator;
            // Decided after rounding, so that -0.004 with two decimals shows as "0.00" and not
            // "-0.00".
            const bool shownNegative = negative && g.n > 0;
            if (format != TFloatFormat::ffCurrency) {
                if (shownNegative) out += '-';
                AppendFixed(out, g, decimals, thousands, sep);
                return out;
            }
            std::string amount;
            // The amount is built apart from out because the currency layouts put text on both
            // sides of it. With the default settings -1234.5 and two digits become "($1,234.50)".
            AppendFixed(amount, g, decimals, thousands, sep);
            AppendCurrency(out, amount, shownNegative, settings);
            return out;
        }
    }
    return out;
}

std::string FloatToStr(double value) {
    // Fifteen significant digits hide the binary remainder of sums like 0.1 + 0.2, which shows as
    // 0.3. The text may therefore read back as a slightly different double.
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, FormatSettings());
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
    // An index below 1 moves to 1 without shortening count: Copy("abc", 0, 2) is "ab".
    if (index < 1) index = 1;
    const auto len = static_cast<int64_t>(s.size());
    if (index > len || count <= 0) return std::string();
    int64_t available = len - index + 1;
    // Taking the smaller of count and what is left avoids computing index + count, which could
    // overflow for a huge count.
    const auto length = static_cast<size_t>(std::min(count, available));
    ReserveString(length);
    return CopyValueText(s.substr(static_cast<size_t>(index - 1), length));
}

void Insert(std::string_view source, std::string& target, int64_t index) {
    const auto len = static_cast<int64_t>(target.size());
    if (index < 1) index = 1;
    // A position past the end appends: inserting "x" into "abc" at 99 gives "abcx".
    if (index > len + 1) index = len + 1;
    // Comes before any change, so target is still whole if this throws.
    ReserveString(uint64_t(target.size()) + source.size());
    const auto at = static_cast<size_t>(index - 1);
    if (target.size() + source.size() <= kWorkSlice) {
        target.insert(at, source);
        return;
    }
    // A long result is put together in a separate string, and target keeps its old text until the
    // swap.
    std::string joined;
    joined.reserve(target.size() + source.size());
    AppendValueText(joined, std::string_view(target).substr(0, at));
    AppendValueText(joined, source);
    AppendValueText(joined, std::string_view(target).substr(at));
    target.swap(joined);
}

void Delete(std::string& s, int64_t index, int64_t count) {
    const auto len = static_cast<int64_t>(s.size());
    // Unlike Copy and Insert, an index outside the text is not moved into range; nothing is
    // deleted.
    if (index < 1 || index > len || count <= 0) return;
    int64_t available = len - index + 1;
    const auto at = static_cast<size_t>(index - 1);
    const auto removed = static_cast<size_t>(std::min(count, available));
    // The tail moves down a slice at a time; each slice's source lies at or
    // after its destination, so the slices may go in order.
    char* const data = s.data();
    ForEachWorkSlice(s.size() - at - removed, [&](size_t from, size_t n) {
        // memmove, because source and destination overlap when fewer bytes are removed than a
        // slice holds.
        std::memmove(data + at + from, data + at + removed + from, n);
    });
    // Must follow the moves, or the tail would be cut off before it is copied. Deleting 3 from
    // "abcdef" at 2 moves "ef" to offset 1 and cuts to 3 characters, "aef".
    s.resize(s.size() - removed);
}

int32_t Pos(std::string_view sub, std::string_view s) {
    // An empty sub counts as not found, giving 0 rather than the 1 a search matching at the start
    // would give.
    if (sub.empty()) return 0;
    const size_t at = FindText(sub, s);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

}  // namespace fw
