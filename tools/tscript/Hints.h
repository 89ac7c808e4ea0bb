#pragma once
// What tscript adds below an error's report to help mend it: the nearest
// function name for one that is unknown, the declaration for a call short
// of arguments. The message itself stays as the library gives it.

#include <string>
#include <string_view>
#include <vector>

#include "Script/Script.h"

namespace tscript {

// Hint lines for an error in text (without "hint: " and line breaks).
std::vector<std::string> HintsFor(const Script::EScriptError& error, std::string_view text,
                                  const Script::TFuncs& library);

// The name of the library's functions a script can call that is nearest to
// word by edit distance, when one is near enough to be a slip; else empty.
std::string NearestFunctionName(std::string_view word, const Script::TFuncs& library);

}  // namespace tscript
