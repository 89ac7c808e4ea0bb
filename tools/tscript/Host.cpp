#include "Host.h"

#include "Console.h"

namespace tscript {

namespace {

std::string gTimeoutText;

// Output that can no longer be written ends the script: nobody would see
// what it does next, and a script writing to a closed pipe would run on.
void Write(const std::string& text) {
    StdOut().Write(text);
    if (StdOut().Failed()) throw EStopped("writing standard output failed");
}

// Every argument as VarToStr gives it; an array fails with the framework's
// conversion error before anything is written.
std::string Join(Script::TArgList& args) {
    std::string text;
    for (int i = 0; i < args.GetCount(); ++i) text += fw::VarToStr(args.Value(i));
    return text;
}

void ReadLn(Script::TArgList&, fw::Variant& result) {
    StdOut().Flush();
    std::string line;
    for (;;) {
        Input::Status status = StdIn().ReadLine(line);
        if (status == Input::Status::Interrupted) {
            if (StopRequested()) throw EStopped(StopText());
            continue;
        }
        if (status == Input::Status::End) line.clear();
        break;
    }
    result = fw::VarFromLStr(line);
}

}  // namespace

bool StopRequested() { return gInterrupted || gTimedOut; }

std::string StopText() {
    if (gTimedOut) return "Script stopped: time limit of " + gTimeoutText + " seconds exceeded";
    return "Script stopped by the user (Ctrl-C)";
}

void SetTimeoutText(std::string seconds) { gTimeoutText = std::move(seconds); }

void StopIfRequested() {
    if (StopRequested()) throw Script::ERuntimeError(StopText(), -1);
}

Host::Host() {
    write_.SetDeclaration("WRITE(ALL OPEN)");
    write_.SetOnEval([](Script::TArgList& args) { Write(Join(args)); });
    write_.SetFuncs(&funcs_);
    writeln_.SetDeclaration("WRITELN(ALL OPEN)");
    writeln_.SetOnEval([](Script::TArgList& args) { Write(Join(args) + "\n"); });
    writeln_.SetFuncs(&funcs_);
    readln_.SetDeclaration("READLN(): STRING");
    readln_.SetOnEval(ReadLn);
    readln_.SetFuncs(&funcs_);
    script_.SetFunctions(&funcs_);
    gStopTarget.store(&script_);
}

Host::~Host() { gStopTarget.store(nullptr); }

void Host::ApplyLimits(uint64_t maxMemory, uint64_t maxSteps) {
    script_.SetMaxMemory(maxMemory);
    script_.SetMaxSteps(maxSteps);
}

}  // namespace tscript
