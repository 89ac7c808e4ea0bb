#pragma once
// Memo model: a multi-line edit's line list without the control. Its text is
// the lines joined with CR LF, which is how positions in a script loaded
// from a memo count line breaks.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script/framework/Component.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

class TStrings {
public:
    int Count() const noexcept { return static_cast<int>(lines_.size()); }
    // Line i, counted from 0; raises ERangeError outside 0..Count()-1.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, std::string line);

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() noexcept { lines_.clear(); }

    // The lines, each followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a break at the very end starts no new line.
    void SetText(std::string_view text);

private:
    std::vector<std::string> lines_;
};

// A text as a memo holds it once loaded into its lines: every line break
// (CR LF, LF or a lone CR) becomes CR LF, and none is added at the end.
// Positions in a script count line breaks so, whatever the file had.
std::string MemoText(std::string_view text);

// The same, a piece at a time, appended to text: a CR at the end of one
// piece may be followed by the LF that begins the next, so Finish closes
// the text after the last piece.
class TMemoTextWriter {
public:
    explicit TMemoTextWriter(std::string& text) : text_(text) {}
    void Append(std::string_view piece);
    void Finish();

private:
    std::string& text_;
    bool pendingCr_ = false;
};

// Where the positions of a memo's text fall among its lines, each line
// counted with the CR LF after it: position p lies on the first line whose
// end (its last character) is at or after p, at the column p minus the
// position before the line's first character. Column 0 is the break before
// a line, -1 the CR of the line before; a position below 1 lies on the
// first line. Made once for many look-ups, each a binary search.
class TLinePlaces {
public:
    explicit TLinePlaces(const TStrings& lines);
    // The 0-based line and the column, or -1 for both past the last line.
    std::pair<int, int> Locate(int64_t pos) const noexcept;
    int Count() const noexcept { return static_cast<int>(ends_.size()); }

private:
    std::vector<int64_t> ends_;  // the position of each line's last character
};

class TMemo : public TComponent {
public:
    explicit TMemo(TComponent* owner = nullptr) : TComponent(owner) {}
    const char* ClassName() const override { return "TMemo"; }

    TStrings& Lines() noexcept { return lines_; }
    const TStrings& Lines() const noexcept { return lines_; }

private:
    TStrings lines_;
};

// Where a position in the text of the memo's lines (each followed by CR LF)
// lies: its line, counted from 0, and its column, the position left over;
// -1 for both past the last line. The design aids' rule (TScript::LineOfPos,
// ColOfPos), which the debug interface's lines follow too.
std::pair<int, int> LocatePos(const TMemo& memo, int pos);

}  // namespace fw

SCRIPT_API_END
