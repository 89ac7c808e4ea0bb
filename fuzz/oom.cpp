// Any bytes as a script, run out of memory at one allocation the input
// picks: byte 0 chooses the mode (bit 0: every allocation from N on fails,
// not only N; bit 1: every top-level statement packed), bytes 1 and 2 where
// N lies among the allocations a clean run of the script takes, the rest is
// the script. The run must end cleanly or with a documented error, and the
// same component must then run the script cleanly (support/OutOfMemory.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/Finding.h"
#include "support/OutOfMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const fuzz::TOomScript script{std::string(reinterpret_cast<const char*>(data) + 3, size - 3), (data[0] & 2) != 0};
    const oom::TMode mode = data[0] & 1 ? oom::TMode::Persistent : oom::TMode::Transient;
    const fuzz::TCleanRun clean = fuzz::CleanRun(script);
    if (clean.allocations == 0) return 0;
    const uint64_t pick = uint64_t{data[1]} << 8 | data[2];
    const uint64_t n = 1 + pick * clean.allocations / 65536;
    const std::string broken = fuzz::CheckFailingAt(script, clean, n, mode);
    if (!broken.empty()) fuzz::Finding("out-of-memory", broken);
    return 0;
}
