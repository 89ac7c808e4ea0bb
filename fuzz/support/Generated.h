#pragma once
// The scripts that fuzz_generated makes of its input, and fuzz_show_generated
// prints: the one generator's with the harness's options, so that the two
// always agree.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Script {
class TFuncs;
}

namespace fuzz {

std::string GeneratedScript(const uint8_t* data, size_t size, const Script::TFuncs& library);

// A program of the same bytes that runs to a result or an error and varies
// in nothing from one run to the next, over the differential runs' host
// functions: it must come out alike three ways (the reference protocol, the
// tree's evaluators, the flat code).
std::string ThreeWayScript(const uint8_t* data, size_t size);
// Empty when the three ways agree on it, else what differs. The input's
// length picks the pump's budget, whether it watches the variables, and a
// step limit now and then.
std::string CompareThreeWays(const uint8_t* data, size_t size);

}  // namespace fuzz
