#pragma once
// The steps the script harnesses share, each bounded and checked.

#include <string>

namespace Script {
class TScript;
}

namespace fuzz {

// Compile under the bounds; true when the text compiled.
bool Compile(Script::TScript& script);
// Execute under the bounds; true when the run ended normally.
bool Execute(Script::TScript& script);
// The compiled tree as text; showing it must evaluate nothing.
std::string TreeText(Script::TScript& script);
// Reads every variable the way a host reports results.
void ReadResults(Script::TScript& script);
// Whatever the script did, its component must still compile and run a
// plain text afterwards.
void CheckStillUsable(Script::TScript& script);

}  // namespace fuzz
