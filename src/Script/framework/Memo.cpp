/*
 * Keeps a list of lines and converts it to and from one text. SetText replaces the whole list and
 * Text joins it again with CR LF, so lone CR or LF breaks come back as CR LF.
 */
#include "Script/framework/Memo.h"

#include "Script/framework/Exception.h"

namespace fw {

const std::string& TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<size_t>(index)];
}

void TStrings::SetStrings(int index, std::string line) {
    if (index < 0 || index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    lines_[static_cast<size_t>(index)] = std::move(line);
}

std::string TStrings::Text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void TStrings::SetText(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break, so "a\r\n\nb" gives "a", "" and "b".
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    // Replaced only once the split is complete, so text may view one of the old lines.
    lines_ = std::move(lines);
}

}  // namespace fw
