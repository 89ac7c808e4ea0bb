#pragma once
// Turns bytes into scripts, the same bytes always into the same text. The
// fuzz harnesses hand it their input; the tests, bytes of a seeded random
// engine. Both grammars read the bytes alike (ByteReader.h), and take the
// smallest choice once they are spent, which ends the script soon.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Script {
class TFuncs;
}

namespace generator {

struct TGeneratorOptions {
    // Calls with one argument fewer than their function has parameters.
    bool missingArguments = true;
};

// Script text that mostly compiles: statements, expressions and calls of
// every function the library holds, with argument forms that suit each
// parameter's flags, and now and then a call with too few or too many
// arguments, a few raw bytes or a line of the example scripts. Literals and
// names are drawn from the examples too.
std::string GenerateScript(const uint8_t* data, size_t size, const Script::TFuncs& library,
                           const TGeneratorOptions& options = {});

// A small program that runs, to a result or to an error about as often:
// over preset variables of every kind, mixing statements, operators and
// built-ins, with loops that end by themselves, and now and then kinds that
// do not fit or a variable never assigned. Besides the built-ins it calls
// BUMP(VAR INTEGER): INTEGER, which adds one to its variable and returns
// it, TWICE(FUNC ALL): ALL, which evaluates its argument twice, and WRITE
// and WRITELN, which the host must give. Nothing in it varies from one run
// to the next.
std::string GenerateRunnableScript(const uint8_t* data, size_t size);

// A script literal for any byte string: printable runs in quotes, the rest
// as character constants, all written as one constant.
std::string QuoteLiteral(const std::string& value);

}  // namespace generator
