#pragma once
// An expression typed by a person (a REPL entry, the debugger's print),
// compiled as a script that gives its value to RESULT.

#include <cstdint>
#include <string>

#include "Script/Script.h"

namespace tscript {

// The script whose RESULT is the expression's value.
std::string EchoText(const std::string& expression);

// An error of the echo text, placed in the expression's own text: the
// message's position is the expression's too.
Script::ERuntimeError InEntry(const Script::ERuntimeError& error, int32_t entryLength);
Script::ESyntaxError InEntry(const Script::ESyntaxError& error, int32_t entryLength);

}  // namespace tscript
