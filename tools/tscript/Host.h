#pragma once
// The host tscript is: a library with the built-ins and WRITE, WRITELN and
// READLN, and the script component that compiles and runs each text.

#include <cstdint>
#include <string>

#include "Script/Script.h"

namespace tscript {

// Raised by a host function to stop the script; the call at which it is
// thrown reports it as a run-time error.
class EStopped : public fw::Exception {
public:
    using fw::Exception::Exception;
};

// Ctrl-C or the timer asked the running script to stop.
bool StopRequested();
// Why it stopped: Ctrl-C and the timer stop it with Terminate, whose
// message names no reason.
std::string StopText();
// The --timeout value as the user wrote it, for StopText.
void SetTimeoutText(std::string seconds);
// Compile and Execute each start without a stop request, so a Ctrl-C that
// came before one of them stops the run here.
void StopIfRequested();

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Script::TScript& script() { return script_; }
    Script::TFuncs& library() { return funcs_; }
    void ApplyLimits(uint64_t maxMemory, uint64_t maxSteps);

private:
    // Declared in this order so that the script and the functions go before
    // the library they refer to.
    Script::TFuncs funcs_;
    Script::TFunc write_;
    Script::TFunc writeln_;
    Script::TFunc readln_;
    Script::TScript script_;
};

}  // namespace tscript
