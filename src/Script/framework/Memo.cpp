#include "Script/framework/Memo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

TLinePlaces::TLinePlaces(const TStrings& lines) {
    ends_.reserve(static_cast<size_t>(lines.Count()));
    int64_t before = 0;  // the characters of the lines above, breaks included
    for (int i = 0; i < lines.Count(); ++i) {
        const auto length = static_cast<int64_t>(lines[i].size());
        ends_.push_back(before + length);
        before += length + 2;
    }
}

std::pair<int, int> TLinePlaces::Locate(int64_t pos) const noexcept {
    // The ends rise strictly, so the first line that reaches pos is where a
    // walk from the first line would stop.
    const auto at = std::lower_bound(ends_.begin(), ends_.end(), pos);
    if (at == ends_.end()) return {-1, -1};
    const auto line = static_cast<size_t>(at - ends_.begin());
    const int64_t before = line == 0 ? 0 : ends_[line - 1] + 2;
    return {static_cast<int>(line), static_cast<int>(pos - before)};
}

void TMemoTextWriter::Append(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (pendingCr_ && p < end) {
        pendingCr_ = false;
        text_ += "\r\n";
        if (*p == '\n') ++p;
    }
    // Lines that end in CR LF already are copied as they are, many at a
    // time: only a lone CR or LF needs a change.
    const char* copied = p;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        // The first CR before that LF (or before the end).
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>((lf ? lf : end) - p)));
        if (lf && cr == lf - 1) {
            p = lf + 1;
            continue;
        }
        const char* brk = cr ? cr : lf;
        if (!brk) break;
        text_.append(copied, brk);
        p = brk + 1;
        if (*brk == '\r' && p == end) {
            pendingCr_ = true;  // the LF of this CR may begin the next piece
        } else {
            text_ += "\r\n";
        }
        copied = p;
    }
    text_.append(copied, end);
}

void TMemoTextWriter::Finish() {
    if (pendingCr_) text_ += "\r\n";
    pendingCr_ = false;
}

std::string MemoText(std::string_view content) {
    std::string text;
    text.reserve(content.size() + content.size() / 16);
    TMemoTextWriter writer(text);
    writer.Append(content);
    writer.Finish();
    return text;
}

std::pair<int, int> LocatePos(const TMemo& memo, int pos) { return TLinePlaces(memo.Lines()).Locate(pos); }

}  // namespace fw
