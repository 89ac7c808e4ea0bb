#pragma once
// The script that fuzz_generated makes of its input, and fuzz_show_generated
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

}  // namespace fuzz
