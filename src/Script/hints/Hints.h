#pragma once
// Help for the person who wrote a script, the same in every host: hints
// that go below an error's report (the nearest function name for one that
// is unknown, the declaration for a call short of arguments), and the
// variables a compiled script reads but never assigns. The messages of the
// errors themselves stay as the library gives them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Script/Export.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"

SCRIPT_API_BEGIN

namespace Script {

// Hint lines for an error raised on text, each a sentence without a line
// break ("did you mean LENGTH?", "declared as COPY(STRING, INTEGER,
// INTEGER): STRING"); none when the library has nothing to add.
std::vector<std::string> HintsFor(const EScriptError& error, std::string_view text, const TFuncs& library);

// The name of the library's functions a script can call that is nearest to
// word (upper case) by edit distance, when one is near enough to be a slip;
// else empty.
std::string NearestFunctionName(std::string_view word, const TFuncs& library);

struct TUnassignedRead {
    std::string Name;
    int32_t Position;  // the first place that reads it
};

// Looks at each statement of a script while it compiles, for the variables
// the script reads but nothing in it assigns (a statement, FOR or a VAR
// parameter of a call). A read happens wherever a variable's value is passed
// on, and an element's variable is read wherever the element is used, since
// it must hold the array already. It takes the script's OnStatement handler
// (SetOnStatement) for as long as it lives.
class TUnassignedReads {
public:
    // Watches the script's next Compile, until this goes.
    explicit TUnassignedReads(TScript& script);
    ~TUnassignedReads();
    TUnassignedReads(const TUnassignedReads&) = delete;
    TUnassignedReads& operator=(const TUnassignedReads&) = delete;

    // What the compiled text reads unassigned, in the order of the first
    // reads, except the names in preset (upper case: the variables the host
    // sets before it runs the script).
    std::vector<TUnassignedRead> Found(const std::vector<std::string>& preset = {}) const;
    // The warning tscript prints for a finding, without its place.
    static std::string Warning(const TUnassignedRead& read);

private:
    class TWalker;
    TScript& script_;
    std::unique_ptr<TWalker> walker_;
};

}  // namespace Script

SCRIPT_API_END
