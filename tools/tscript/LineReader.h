#pragma once
// Where the REPL's lines come from: an editor with history when it talks
// to a person at a terminal (and tscript was built with libedit), plain
// reads of standard input otherwise.

#include <memory>
#include <string>

namespace tscript {

class LineReader {
public:
    enum class Status { Line, End, Interrupted };

    virtual ~LineReader() = default;
    // Shows the prompt (when someone is there to see it) and reads a line
    // without its line break. Interrupted: Ctrl-C; the line is dropped.
    virtual Status Read(const std::string& prompt, std::string& line) = 0;
    // Adds a line to the history that the arrow keys and Ctrl-R search.
    virtual void Remember(const std::string& line) { (void)line; }
    // True when a person reads the prompts.
    virtual bool Interactive() const = 0;

    // Line editing when standard input and output are both terminals, the
    // build knows libedit and the library opens; the history lives in
    // ~/.tscript_history.
    static std::unique_ptr<LineReader> ForStandardInput();
};

}  // namespace tscript
