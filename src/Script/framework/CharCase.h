#pragma once
// Letter case of the single-byte character set, ISO 8859-1. The ASCII pair
// folds a-z only (UpperCase, keywords, format directives, form names); the
// Ansi pair folds the Latin-1 letters too (AnsiUpperCase, script names):
// 0xE0..0xFE and 0xC0..0xDE, except the signs 0xF7 and 0xD7. 0xDF and 0xFF
// have no capital in the set and stay.

namespace fw {

constexpr char AsciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }
constexpr char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

constexpr char AnsiUpper(char ch) noexcept {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? static_cast<char>(c - 0x20) : AsciiUpper(ch);
}
constexpr char AnsiLower(char ch) noexcept {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? static_cast<char>(c + 0x20) : AsciiLower(ch);
}

}  // namespace fw
