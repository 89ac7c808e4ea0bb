#pragma once
// Findings about a compiled script that are not errors of the language.

#include <cstdint>
#include <string>
#include <vector>

#include "Script/Script.h"

namespace tscript {

struct UnassignedRead {
    std::string name;
    int32_t position;  // the first place that reads it
};

// The variables the tree reads but nothing in it assigns (a statement, FOR
// or a VAR parameter of a call), except those named in preset. A read
// happens wherever a variable's value is passed on, and an element's
// variable is read wherever the element is used, since it must hold the
// array already.
std::vector<UnassignedRead> FindUnassignedReads(const Script::TScript& script,
                                                const std::vector<std::string>& preset);

}  // namespace tscript
