#pragma once
// Turns fuzz input bytes into script text that mostly compiles: statements,
// expressions and calls of every function a library holds, with argument
// forms that suit each parameter's flags, and now and then a call with too
// few or too many arguments or a fragment of the example scripts. Literals
// and names are drawn from the examples too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Script {
class TFuncs;
}

namespace fuzz {

// The same bytes and library always give the same text.
std::string GenerateScript(const uint8_t* data, size_t size, const Script::TFuncs& library);

// A script literal for any byte string: printable runs in quotes, the rest
// as character constants, all written as one constant.
std::string QuoteLiteral(const std::string& value);

}  // namespace fuzz
