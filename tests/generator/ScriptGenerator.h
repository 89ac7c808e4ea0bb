#pragma once
// Turns bytes into script text that mostly compiles: statements, expressions
// and calls of every function a library holds, with argument forms that suit
// each parameter's flags, and now and then a call with too few or too many
// arguments, a few raw bytes or a line of the example scripts. Literals and
// names are drawn from the examples too. The fuzz harnesses hand it their
// input; the tests, bytes of a seeded random engine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Script {
class TFuncs;
}

namespace generator {

struct TGeneratorOptions {
    // Calls with one argument fewer than their function has parameters.
    bool missingArguments = true;
    // Functions never called, named in any case: the tests leave out those
    // whose results differ from one run to the next (NOW). Leaving one out
    // changes the script that given bytes make.
    std::vector<std::string> excluded;
};

// The same bytes, library and options always give the same text.
std::string GenerateScript(const uint8_t* data, size_t size, const Script::TFuncs& library,
                           const TGeneratorOptions& options = {});

// A script literal for any byte string: printable runs in quotes, the rest
// as character constants, all written as one constant.
std::string QuoteLiteral(const std::string& value);

}  // namespace generator
