/*
 * Turns a variant into text for display: Text picks the form by type and calls itself for array
 * elements, while StringText quotes strings, and both cut long values short.
 */
#include "Values.h"

#include <algorithm>

namespace tscript {

namespace {

constexpr size_t kMaxStringShown = 200;
constexpr int32_t kMaxElementsShown = 20;
constexpr int kMaxDepthShown = 3;

std::string StringText(const std::string& s) {
    std::string text;
    bool quoted = false;
    const size_t shown = std::min(s.size(), kMaxStringShown);
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, since where char is signed a byte such as 233 would be -23 and pass the test
        // for control characters.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 32) {
            // Control characters stand outside the quotes: a, CR, LF, b gives 'a'#13#10'b'.
            if (quoted) text += '\'';
            quoted = false;
            text += '#' + std::to_string(c);
            continue;
        }
        if (!quoted) text += '\'';
        quoted = true;
        text += c == '\'' ? std::string("''") : std::string(1, static_cast<char>(c));
    }
    if (quoted || s.empty()) text += '\'';
    if (s.size() > shown) text += "...";
    return text;
}

std::string Text(const fw::Variant& value, int depth) {
    if (value.IsEmpty()) return "(no value)";
    if (value.Type() == fw::varString) return StringText(fw::VarToStr(value));
    if (!value.IsArray()) return fw::VarToStr(value);
    // The outermost array has depth 0, so three levels are opened and a fourth shows as [...].
    if (depth >= kMaxDepthShown) return "[...]";
    const int32_t low = fw::VarArrayLowBound(value, 1);
    const int32_t high = fw::VarArrayHighBound(value, 1);
    std::string text = "[";
    for (int32_t i = low; i <= high; ++i) {
        if (i > low) text += ", ";
        // Of 25 elements the first 20 are shown, then "..." after the separator already written.
        if (i - low == kMaxElementsShown) {
            text += "...";
            break;
        }
        text += Text(fw::VarArrayRef(value, i), depth + 1);
    }
    return text + "]";
}

}  // namespace

std::string KindText(const fw::Variant& value) {
    return fw::LowerCase(Script::AT2STR(Script::VT2AT(value.Type())));
}

std::string ValueText(const fw::Variant& value) { return Text(value, 0); }

}  // namespace tscript
