/*
 * Converts between text and numbers and edits byte strings without using the C locale. The Try
 * functions do the parsing and report failure as false; StrToInt and StrToFloat wrap them and
 * raise EConvertError instead. The editing routines take 1-based positions, bring them into range
 * and only then turn them into the 0-based offsets of std::string. FloatToStr reads the decimal
 * separator from the shared FormatSettings, while the float parsers here are given it by the
 * caller.
 */
#include "framework/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/Exception.h"

namespace fw {

namespace {

unsigned char AnsiUpper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // Upper and lower case lie 32 apart here too: 0xE4 becomes 0xC4. 0xFF is left out because its
    // capital is not in Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}

unsigned char AnsiLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // Stops at 0xDE because 0xDF, the sharp s, is already a small letter.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

template <typename F>
std::string MapChars(std::string_view s, F f) {
    std::string out(s);
    // Goes through unsigned char because plain char may be signed; 0xE4 would then be negative and
    // miss the Latin-1 ranges.
    for (char& c : out) c = static_cast<char>(f(static_cast<unsigned char>(c)));
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string UpperCase(std::string_view s) {
    // Bytes from 0x80 up pass unchanged, unlike in AnsiUpperCase.
    return MapChars(s, [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
}

std::string LowerCase(std::string_view s) {
    return MapChars(s, [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
}

std::string AnsiUpperCase(std::string_view s) { return MapChars(s, AnsiUpper); }
std::string AnsiLowerCase(std::string_view s) { return MapChars(s, AnsiLower); }

std::string IntToStr(int64_t value) {
    // The longest result, the lowest int64_t, takes 20 characters. to_chars writes no terminator,
    // so res.ptr marks the end.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Reads sign, base and digits in that order, so "-$10" is -16 but "$-10" fails. The value is
// written only on success.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses a text with nothing after the blanks, sign or prefix, such as "", "-" or "$".
    if (i >= s.size()) return false;
    uint64_t magnitude = 0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    auto res = std::from_chars(first, last, magnitude, base);
    // The digits must reach the end of the text, so "12x" fails and so does "12 ": only leading
    // blanks are skipped. A second sign fails too, as from_chars takes none for an unsigned type.
    if (res.ec != std::errc() || res.ptr != last) return false;
    if (base == 16) {
        // Hexadecimal texts denote a 32-bit pattern: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) return false;
        uint32_t bits = static_cast<uint32_t>(magnitude);
        // Negation wraps within 32 bits: "-$1" gives 0xFFFFFFFF, which is -1.
        if (negative) bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }
    if (negative) {
        // The negative side reaches one further, to -2147483648. Negating as unsigned avoids the
        // signed overflow that this value would cause.
        if (magnitude > 2147483648ull) return false;
        value = static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude));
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

bool TryStrToFloat(std::string_view s, double& value, char decimalSeparator) noexcept {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    if (b == e) return false;
    std::string text(s.substr(b, e - b));
    if (decimalSeparator != '.') {
        // With another separator a point is an error, not a second spelling: for ',' the text
        // "1,5" is read as 1.5 and "1.5" fails. Without this test the point would slip through
        // after the replacement.
        if (text.find('.') != std::string::npos) return false;
        std::replace(text.begin(), text.end(), decimalSeparator, '.');
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a leading minus but not a plus, so the plus is skipped here.
    if (*first == '+') ++first;
    if (first == last) return false;
    double parsed = 0;
    auto res = std::from_chars(first, last, parsed, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last) return false;
    // from_chars also reads "inf" and "nan"; these are refused as numbers.
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view s, char decimalSeparator) {
    double value = 0;
    if (!TryStrToFloat(s, value, decimalSeparator))
        throw EConvertError("'%s' is not a valid floating point value", {s});
    return value;
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, res.ptr);
    // to_chars writes "1e+20" / "1.5e-07"; the classic form is "1E20" / "1.5E-7".
    size_t epos = text.find('e');
    if (epos != std::string::npos) {
        std::string mantissa = text.substr(0, epos);
        std::string exponent = text.substr(epos + 1);
        bool neg = !exponent.empty() && exponent[0] == '-';
        // Skips the sign and the padding zeros: "+20" becomes "20", and "-07" becomes "7" with the
        // minus put back from neg.
        size_t digits = exponent.find_first_not_of("+-0");
        exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
        text = mantissa + "E" + (neg ? "-" : "") + exponent;
    }
    char sep = FormatSettings().DecimalSeparator;
    // Comes last, when the only point left is the one in the mantissa: 1.5E-7 becomes "1,5E-7"
    // with ','.
    if (sep != '.') std::replace(text.begin(), text.end(), '.', sep);
    return text;
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
    // Raising the index does not shorten the count: index -2 and count 3 on "Hello" give "Hel".
    if (index < 1) index = 1;
    const auto len = static_cast<int64_t>(s.size());
    if (index > len || count <= 0) return std::string();
    // Bytes from index to the end, which caps a large count: index 4 and count 10 on "Hello" leave
    // 2, giving "lo".
    int64_t available = len - index + 1;
    return std::string(s.substr(static_cast<size_t>(index - 1),
                                static_cast<size_t>(std::min(count, available))));
}

void Insert(std::string_view source, std::string& target, int64_t index) {
    const auto len = static_cast<int64_t>(target.size());
    if (index < 1) index = 1;
    // len + 1 is the place just after the last byte; a larger offset would make
    // std::string::insert throw.
    if (index > len + 1) index = len + 1;
    target.insert(static_cast<size_t>(index - 1), source);
}

void Delete(std::string& s, int64_t index, int64_t count) {
    const auto len = static_cast<int64_t>(s.size());
    // An index below 1 is not raised to 1 as in Copy; the call then does nothing.
    if (index < 1 || index > len || count <= 0) return;
    int64_t available = len - index + 1;
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, available)));
}

int32_t Pos(std::string_view sub, std::string_view s) noexcept {
    // Needed because find reports an empty text at offset 0, which would come out as position 1.
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

}  // namespace fw
