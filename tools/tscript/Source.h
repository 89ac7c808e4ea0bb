#pragma once
// A script's text as tscript loads it.

#include <optional>
#include <string>
#include <string_view>

#include "Script/Script.h"

namespace tscript {

// Where a report finds a source's name and text, which may be held by a
// script the text was handed to.
struct SourceRef {
    std::string_view name;
    std::string_view text;
};

struct Source {
    std::string name;  // the file name, or a name like "<command line>"
    std::string text;  // the script text: the lines joined with CR LF

    operator SourceRef() const noexcept { return {name, text}; }

    // Every line break (CR LF, LF or CR) becomes CR LF; nothing else
    // changes, so positions, lines and columns are what a memo holding the
    // lines gives.
    static Source FromText(std::string name, std::string_view content);
    // Reads a file ("-" is standard input), refusing one whose text would be
    // longer than maxLength characters as soon as the input passes it, so
    // that an endless input costs no more than that. On failure returns
    // nothing and sets error to a message naming the file.
    static std::optional<Source> Load(const std::string& path, size_t maxLength, std::string& error);
};

class Output;

// Prints the compiled tree of a script to out, a piece at a time: the text
// of a deep tree grows with the square of its depth. Stops once out fails.
void PrintTree(Script::TScript& script, Output& out);

}  // namespace tscript
