#pragma once
// String and number routines of the framework. Strings are byte strings in
// ISO 8859-1; lengths and positions count bytes, positions are 1-based.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/FormatSettings.h"

namespace fw {

// ASCII-only folding.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Folds ASCII and the Latin-1 letters (0xC0..0xDE / 0xE0..0xFE, not 0xD7/0xF7).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

std::string IntToStr(int64_t value);
// Optional blanks, an optional sign, decimal digits, or '$' / '0x' and hex
// digits; anything else or a value outside 32 bits raises EConvertError
// "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view s);
// Like StrToInt but answers false instead of raising.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept;

// Decimal text with the given decimal separator and an optional exponent;
// raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s, char decimalSeparator);
inline double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings().DecimalSeparator); }
bool TryStrToFloat(std::string_view s, double& value, char decimalSeparator) noexcept;

// General format with 15 significant digits: "0.1", "1E20", "1.5E-7".
std::string FloatToStr(double value);

// Classic text editing routines; see the header comments of each for the
// results at the edges.
// Copy: an index below 1 counts as 1; beyond the length or a count <= 0 gives "".
std::string Copy(std::string_view s, int64_t index, int64_t count);
// Insert: an index below 1 inserts in front, one beyond the length appends.
void Insert(std::string_view source, std::string& target, int64_t index);
// Delete: an index below 1 or beyond the length, or a count <= 0, removes nothing.
void Delete(std::string& s, int64_t index, int64_t count);
// Pos: 1-based position of the first occurrence; 0 when absent or sub is empty.
int32_t Pos(std::string_view sub, std::string_view s) noexcept;

}  // namespace fw
