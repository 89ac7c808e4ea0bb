#pragma once
// tscript's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Script/Script.h"

namespace tscript {

enum class Command { Run, Check, Tree, Code, Repl, Debug };

struct Preset {
    std::string name;  // upper case
    fw::Variant value;
};

struct Options {
    Command command = Command::Run;
    bool commandGiven = false;
    std::optional<std::string> file;
    std::optional<std::string> eval;
    std::vector<Preset> presets;
    double timeout = 0;
    std::string timeoutText;
    uint64_t maxMemory = Script::kDefaultMaxMemory;
    uint64_t maxSteps = 0;
    bool help = false;
    bool version = false;
    bool listFunctions = false;
    // run: after the run, the hottest lines and the source with counts
    // (profile), or the counts alone (coverage), to coverageFile if given.
    bool profile = false;
    bool coverage = false;
    std::optional<std::string> coverageFile;
};

extern const char kUsage[];

// Raises EUsage for a command line that makes no sense.
Options ParseArguments(int argc, char** argv);

}  // namespace tscript
