#pragma once
// A script's text as tscript loads it, and places in it.

#include <optional>
#include <string>
#include <string_view>

#include "Script/Script.h"
#include "Script/framework/Memo.h"

namespace tscript {

// A place in the source: 1-based line and column; line 0 when the position
// is unknown.
struct Location {
    int line = 0;
    int column = 0;
};

struct Source {
    std::string name;  // the file name, or a name like "<command line>"
    std::string text;  // the script text: the lines joined with CR LF

    Source() = default;
    Source(Source&& other) noexcept;
    Source& operator=(Source&& other) noexcept;

    // Every line break (CR LF, LF or CR) becomes CR LF; nothing else changes.
    static Source FromText(std::string name, std::string_view content);
    // Reads a file ("-" is standard input), refusing one whose text would be
    // longer than maxLength characters as soon as the input passes it, so
    // that an endless input costs no more than that. On failure returns
    // nothing and sets error to a message naming the file.
    static std::optional<Source> Load(const std::string& path, size_t maxLength, std::string& error);

    // Where a script error's position lies, from TScript::LineOfPos and
    // ColOfPos. A position on a line break, or past the end of the text,
    // is shown just after the last character of the line it ends.
    Location Locate(int position) const;
    // Line n, counted from 1.
    const std::string& Line(int n) const;

private:
    // The lines, as a memo holding the file would; made when first needed,
    // which only an error does, so a long text is not held twice over.
    const fw::TMemo& Memo() const;
    mutable fw::TMemo memo_;
    mutable bool memoMade_ = false;
};

// Normalises line breaks to CR LF.
std::string ToCrLf(std::string_view content);

// Normalises line breaks to CR LF piece by piece: a CR at the end of one
// piece may be followed by the LF that begins the next.
class TCrLfWriter {
public:
    explicit TCrLfWriter(std::string& text) : text_(text) {}
    void Append(std::string_view piece);
    void Finish();

private:
    std::string& text_;
    bool pendingCr_ = false;
};

// The compiled tree of a script as tscript tree prints it.
std::string RenderTree(Script::TScript& script);

}  // namespace tscript
