/*
 * Sends messages, script errors and warnings to standard error. Standard output is flushed before
 * each of them, so that text the script already wrote comes out ahead of the report, and standard
 * error is flushed at the end. Errors and warnings share the layout that ErrorReport builds.
 */
#include "Report.h"

namespace tscript {

void PrintError(std::string_view text) {
    StdOut().Flush();
    StdErr().Write(text);
    StdErr().Write("\n");
    StdErr().Flush();
}

void ShowMessageOnStdErr(void*, const std::string& text) { PrintError(text); }

void ReportScriptError(SourceRef source, const Script::EScriptError& error, const Script::TFuncs& library) {
    StdOut().Flush();
    std::string text = Script::ErrorReport(error, source.text, source.name);
    for (const std::string& hint : Script::HintsFor(error, source.text, library)) text += "hint: " + hint + "\n";
    StdErr().Write(text);
    StdErr().Flush();
}

void ReportWarning(SourceRef source, int32_t position, const std::string& message) {
    StdOut().Flush();
    // The report of an error at that place, with the warning for its message.
    class EWarning : public Script::EScriptError {
    public:
        EWarning(const std::string& message, int32_t position) : Script::EScriptError(message, position) {}
    };
    // The EWarning is never thrown; it only carries the prefixed message and position into
    // ErrorReport.
    StdErr().Write(Script::ErrorReport(EWarning("warning: " + message, position), source.text, source.name));
    StdErr().Flush();
}

}  // namespace tscript
