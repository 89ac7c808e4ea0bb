#pragma once
// Values as the REPL shows them to a person.

#include <string>

#include "Script/Script.h"

namespace tscript {

// The kind as the tree shows kinds: "integer", "string", "array", ...
std::string KindText(const fw::Variant& value);
// The value as a script would write it: 42, 2.5, True, 'it''s'#10, an
// array as [1, 'a', [...]]. Long strings and arrays are cut short with
// "...", and arrays nested deeper than a few levels show as [...].
std::string ValueText(const fw::Variant& value);

}  // namespace tscript
