#pragma once
// The generator's scripts (generator/) for a seed: bytes drawn from a
// seeded engine, so that the same seed gives the same script.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generator/ScriptGenerator.h"
#include "support/BothWays.h"

namespace testing_support {

inline std::vector<uint8_t> SeededBytes(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// A program that runs to a result or an error, under RunScript.
inline std::string RunnableScript(uint32_t seed) {
    // More than the longest script reads (its choices come off the end).
    const std::vector<uint8_t> bytes = SeededBytes(seed, 2048);
    return generator::GenerateRunnableScript(bytes.data(), bytes.size());
}

// A text over the built-ins and RunScript's host functions, of 8 to 512
// bytes' worth: raw bytes and calls of the wrong arity end most of them in
// a syntax error somewhere.
inline std::string LibraryScript(uint32_t seed) {
    const std::vector<uint8_t> bytes = SeededBytes(seed, 8 + seed * 2654435761u % 505);
    return generator::GenerateScript(bytes.data(), bytes.size(), HostFunctions());
}

}  // namespace testing_support
