#pragma once
// String and number routines of the framework. Strings are byte strings in
// ISO 8859-1; lengths and positions count bytes, positions are 1-based.

#include <cstdint>
#include <string>
#include <string_view>

#include "Script/framework/FormatSettings.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

// ASCII-only folding.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Folds ASCII and the Latin-1 letters (0xC0..0xDE / 0xE0..0xFE, not 0xD7/0xF7).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

std::string IntToStr(int64_t value);
// Leading blanks (space, tab), an optional sign, then decimal digits, or hex
// digits after '$', 'x', 'X', '0x' or '0X', octal after '&', binary after '%'.
// Nothing may follow the digits. Decimal texts must fit 32 signed bits; the
// other bases denote a 32-bit pattern ("$FFFFFFFF" is -1). Anything else raises EConvertError
// "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view s);
// Like StrToInt but answers false instead of raising.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept;

// Decimal text with the given decimal separator and an optional exponent,
// blanks allowed around it; a value beyond the double range, "INF" and "NAN"
// are refused. Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s, char decimalSeparator);
inline double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings().DecimalSeparator); }
bool TryStrToFloat(std::string_view s, double& value, char decimalSeparator) noexcept;

// General format with 15 significant digits: "0.1", "1E20", "1.5E-7".
// The exponent form is used from 1E15 up and below 0.00001; infinities and
// NaN give "+Inf", "-Inf" and "Nan".
std::string FloatToStr(double value);

enum class TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The classic float-to-text engine behind FloatToStr and Format's e, f, g, n, m.
//   ffGeneral  precision significant digits, trailing zeros dropped, exponent
//              form ("1.5E-7", "1E20") when the exponent is >= precision or < -5;
//              digits is not used.
//   ffExponent "d.dddE+ddd": precision significant digits, at least digits
//              exponent digits.
//   ffFixed    digits decimals, no thousand separators.
//   ffNumber   as ffFixed with thousand separators.
//   ffCurrency as ffNumber, placed with CurrencyString by CurrencyFormat or
//              NegCurrFormat.
// Precision is clamped to 1..17; the fixed forms show every integer digit and
// do not use it. Digits (decimals) are clamped to 0..18. Rounding works on the
// exact binary value; an exact half goes away from zero (2.5 gives "3"; 1.005,
// which is 1.00499999999999989..., gives "1.00" with 2 decimals). A value that
// rounds to zero loses its minus sign. NaN and the infinities give "Nan",
// "+Inf" and "-Inf" in every form.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
inline std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

// Classic text editing routines; see the header comments of each for the
// results at the edges.
// Copy: an index below 1 counts as 1; beyond the length or a count <= 0 gives "".
std::string Copy(std::string_view s, int64_t index, int64_t count);
// Insert: an index below 1 inserts in front, one beyond the length appends.
void Insert(std::string_view source, std::string& target, int64_t index);
// Delete: an index below 1 or beyond the length, or a count <= 0, removes nothing.
void Delete(std::string& s, int64_t index, int64_t count);
// Pos: 1-based position of the first occurrence; 0 when absent or sub is
// empty. Polls the value budget on long texts (FindText).
int32_t Pos(std::string_view sub, std::string_view s);

}  // namespace fw

SCRIPT_API_END
