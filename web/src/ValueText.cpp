/*
 * Renders a value as bounded text, calling itself for array elements with whatever room is left.
 */
#include "ValueText.h"

namespace playground {

std::string ValueText(const fw::Variant& value, size_t limit, int depth) {
    std::string text;
    if (value.IsEmpty()) return text;
    if (value.Type() == fw::varString) {
        // A script's strings may be huge: never copy one whole.
        const std::string& whole = value.StringValue();
        text = whole.substr(0, limit);
        if (whole.size() > limit) text += "... (" + std::to_string(whole.size()) + " characters)";
        return text;
    }
    if (!value.IsArray()) {
        try {
            return fw::VarToStr(value);
        } catch (const fw::Exception&) {
            return "(" + fw::VarTypeName(value.Type()) + ")";
        }
    }
    // The outermost array has depth 0, so four nested levels are opened and a fifth shows as
    // [...].
    if (depth >= 4) return "[...]";
    const int32_t low = fw::VarArrayLowBound(value, 1);
    const int32_t high = fw::VarArrayHighBound(value, 1);
    text = "[";
    for (int32_t i = low; i <= high; ++i) {
        if (i > low) text += ", ";
        if (text.size() >= limit) {
            text += "... (" + std::to_string(int64_t{high} - low + 1) + " elements)";
            break;
        }
        // The check above keeps this subtraction from wrapping below zero. With limit 200 and 150
        // characters written, the element gets 50.
        text += ValueText(fw::VarArrayRef(value, i), limit - text.size(), depth + 1);
    }
    return text + "]";
}

}  // namespace playground
