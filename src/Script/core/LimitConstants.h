#pragma once
// The fixed values of the limits on a script, which a host may name: the
// memory a run may hold unless its host chooses otherwise, and how deeply a
// text and runs may nest (core/Limits.h enforces them).

#include <cstdint>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// A run may hold this much in strings and arrays unless its host chooses
// otherwise: far more than scripts that do their job need, and far less than
// what takes a machine down.
constexpr uint64_t kDefaultMaxMemory = uint64_t(1) << 30;

// How deeply a text may nest: the reader levels open at once (brackets,
// blocks, calls, signs; the parser's CheckLimit). A chain of binary
// operators does not count. Chosen so that evaluating, parsing and releasing a tree at the limit fit
// a thread with a 1 MiB stack.
constexpr int kMaxNesting = 1000;

// How deeply runs may nest on a thread: host code of a run that starts a
// run, and so on. Chosen so that runs nested to the limit, each running a
// small script that calls the host, fit a thread with a 1 MiB stack (a
// level takes about 1.3 KiB of it, 9 KiB under AddressSanitizer).
constexpr int kMaxRunNesting = 100;

}  // namespace Script

SCRIPT_API_END
