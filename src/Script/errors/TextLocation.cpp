#include "Script/errors/TextLocation.h"

#include <algorithm>

#include "Script/errors/ScriptExceptions.h"

namespace Script {

TTextLocation LocateInText(std::string_view text, int32_t position) {
    if (position < 1) return {};
    // The character at the position, or the end of the text after it.
    const size_t at = std::min(static_cast<size_t>(position) - 1, text.size());
    int32_t line = 1;
    size_t start = 0;
    for (size_t i = 0; i < at; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        // CR LF is one break: the line starts after the LF.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (i + 1 == at) break;  // on the LF: still the line the CR ends
            ++i;
        }
        if (i + 1 == text.size()) break;  // a break at the very end starts no line
        ++line;
        start = i + 1;
    }
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    TTextLocation location;
    location.Line = line;
    location.LineText = std::string(text.substr(start, end - start));
    location.Column = static_cast<int32_t>(std::min(at, end) - start) + 1;
    return location;
}

std::string ErrorReport(const EScriptError& error, std::string_view text, std::string_view source) {
    const TTextLocation at = error.Locate(text);
    std::string report(source);
    if (!at.Known()) return report + (source.empty() ? "" : ": ") + error.Message() + "\n";
    if (!source.empty()) report += ':';
    report += std::to_string(at.Line) + ':' + std::to_string(at.Column) + ": " + error.Message() + "\n";
    report += at.LineText + "\n";
    for (size_t i = 0; i + 1 < static_cast<size_t>(at.Column); ++i)
        report += i < at.LineText.size() && at.LineText[i] == '\t' ? '\t' : ' ';
    report += "^\n";
    return report;
}

}  // namespace Script
