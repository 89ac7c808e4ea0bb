// The oom harness's check at every allocation: each file named is run as a
// script with allocation N failing for every N a clean run takes, once
// failing only it and once every allocation from it on, and once more
// with every top-level statement packed. Prints each broken promise and,
// at the end, "N passed, N failed" over the files; exits 1 when one failed.
// scripts/oom.sh runs it over the committed corpus.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/OutOfMemory.h"

namespace {

// Allocations failed, over every file and mode.
uint64_t gPoints = 0;

// The first broken promise of each mode, or none.
int Sweep(const char* path, const std::string& text) {
    int broken = 0;
    for (const bool packed : {false, true}) {
        const fuzz::TOomScript script{text, packed};
        const fuzz::TCleanRun clean = fuzz::CleanRun(script);
        for (const oom::TMode mode : {oom::TMode::Transient, oom::TMode::Persistent}) {
            for (uint64_t n = 1; n <= clean.allocations; ++n) {
                ++gPoints;
                const std::string what = fuzz::CheckFailingAt(script, clean, n, mode);
                if (what.empty()) continue;
                std::printf("%s: %s\n", path, what.c_str());
                std::fflush(stdout);
                ++broken;
                break;
            }
        }
    }
    return broken;
}

}  // namespace

int main(int argc, char** argv) {
    int passed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "oom_sweep: cannot read %s\n", argv[i]);
            return 2;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        (Sweep(argv[i], text) ? failed : passed)++;
    }
    std::printf("%d passed, %d failed (%llu allocation failures injected)\n", passed, failed,
                static_cast<unsigned long long>(gPoints));
    return failed ? 1 : 0;
}
