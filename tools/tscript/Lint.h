#pragma once
// Findings about a compiled script that are not errors of the language.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Script/Script.h"

namespace tscript {

struct UnassignedRead {
    std::string name;
    int32_t position;  // the first place that reads it
};

// Looks at each statement of a script while it compiles, for the variables
// the script reads but nothing in it assigns (a statement, FOR or a VAR
// parameter of a call). A read happens wherever a variable's value is passed
// on, and an element's variable is read wherever the element is used, since
// it must hold the array already.
class UnassignedReads {
public:
    // Watches the script's next Compile, until this goes.
    explicit UnassignedReads(Script::TScript& script);
    ~UnassignedReads();
    UnassignedReads(const UnassignedReads&) = delete;
    UnassignedReads& operator=(const UnassignedReads&) = delete;

    // What the compiled text reads unassigned, except the names in preset.
    std::vector<UnassignedRead> Found(const std::vector<std::string>& preset) const;

private:
    class Walker;
    Script::TScript& script_;
    std::unique_ptr<Walker> walker_;
};

}  // namespace tscript
