#pragma once
// The library the script harnesses compile against: the built-ins plus host
// functions (TFunc components) of every parameter kind, by value, VAR, FUNC
// and OPEN, over every value kind, and handlers that misbehave the ways a
// host's may: reading beyond the arguments, returning the wrong kind,
// throwing, re-entering the running script, detaching themselves.
//
// No function blocks: READLN answers an empty line at once, the output
// functions discard what they are given.

#include <memory>
#include <vector>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"

namespace Script {
class TScript;
}

namespace fuzz {

class THostLibrary {
public:
    THostLibrary();
    THostLibrary(const THostLibrary&) = delete;
    THostLibrary& operator=(const THostLibrary&) = delete;

    Script::TFuncs& Funcs() noexcept { return funcs_; }
    // The script that HRERUN re-enters; null leaves it without effect.
    void SetScript(Script::TScript* script) noexcept { script_ = script; }
    // Attaches again what HDETACH removed, so that each input starts with
    // the whole library.
    void Restore();

private:
    Script::TFunc& Add(const char* declaration);

    // The library first, so that the functions go before it.
    Script::TFuncs funcs_;
    std::vector<std::unique_ptr<Script::TFunc>> functions_;
    Script::TScript* script_ = nullptr;
};

// The one library of the process: building and releasing 70 functions for
// every input would cost more than most inputs.
THostLibrary& HostLibrary();

}  // namespace fuzz
