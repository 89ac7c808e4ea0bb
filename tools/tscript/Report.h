#pragma once
// How tscript ends a command and shows what went wrong: exit codes, the
// report of a script error with its place and hints, and the guard that
// turns every failure of a command into its report and exit code.

#include <new>
#include <string>
#include <string_view>

#include "Console.h"
#include "Host.h"
#include "Script/Script.h"
#include "Source.h"

namespace tscript {

constexpr int kExitOk = 0;
constexpr int kExitScriptError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOther = 3;

// A wrong command line or an unusable value on it.
class EUsage {
public:
    explicit EUsage(std::string message) : message(std::move(message)) {}
    std::string message;
};

// A line of its own on standard error, after what the script wrote.
void PrintError(std::string_view text);
// The package's message boxes, for fw::Application's hook.
void ShowMessageOnStdErr(void*, const std::string& text);

// SOURCE:LINE:COLUMN: MESSAGE, the line, a caret under the column and the
// hints for the error.
void ReportScriptError(SourceRef source, const Script::EScriptError& error, const Script::TFuncs& library);
// The same shape for a warning about a place in the source.
void ReportWarning(SourceRef source, int32_t position, const std::string& message);

// Runs body; script errors are shown with their place in the source and give
// exit code 1, other failures exit code 3.
template <typename F>
int Guarded(SourceRef source, const Script::TFuncs& library, F&& body) {
    try {
        return body();
    } catch (const Script::ERuntimeError& e) {
        DisarmTimer();
        // Lost output ends the script; main reports it as an I/O error.
        if (StdOut().Failed()) return kExitUsage;
        // Ctrl-C and the timer stop the script with Terminate: say which it was.
        if (StopRequested() &&
            e.Message() == Script::ERuntimeError(Script::LoadStr(Script::rteTerminated), e.Position()).Message())
            ReportScriptError(source, Script::ERuntimeError(StopText(), e.Position()), library);
        else
            ReportScriptError(source, e, library);
        return kExitScriptError;
    } catch (const Script::EScriptError& e) {
        DisarmTimer();
        ReportScriptError(source, e, library);
        return kExitScriptError;
    } catch (const EUsage& e) {
        DisarmTimer();
        PrintError("tscript: " + e.message);
        return kExitUsage;
    } catch (const fw::Exception& e) {
        DisarmTimer();
        PrintError(std::string(source.name) + ": " + e.Message());
        return kExitOther;
    } catch (const std::bad_alloc&) {
        DisarmTimer();
        PrintError(std::string(source.name) + ": out of memory");
        return kExitOther;
    } catch (const std::exception& e) {
        DisarmTimer();
        PrintError(std::string(source.name) + ": " + e.what());
        return kExitOther;
    }
}

}  // namespace tscript
