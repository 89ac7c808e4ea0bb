#pragma once
// Running a script out of memory at a chosen allocation, for the oom
// harness and the corpus sweep (oom_sweep): the programs that link this also
// link tests/oom/FailingAllocator.cpp, which replaces the global operator
// new.
//
// A script is first run with nothing failing, which gives its clean outcome
// and how many allocations compiling and executing it asks for. A run in
// which allocation N fails (only it, or it and every later one) must end
// with the clean outcome or a documented error: std::bad_alloc from
// Compile, or the run-time error "Out of memory" from Compile or Execute.
// Then, with memory back, the same TScript must compile and run the text to
// the clean outcome. LeakSanitizer checks that nothing was lost.

#include <cstdint>
#include <string>

#include "oom/FailingAllocator.h"

namespace fuzz {

struct TOomScript {
    std::string text;
    // Every top-level statement packed (SetTreeBudget(0)).
    bool packed = false;
};

struct TCleanRun {
    std::string outcome;
    uint64_t allocations = 0;
};

// The outcome with nothing failing and the allocations it took.
TCleanRun CleanRun(const TOomScript& script);

// Fails allocation n of a fresh run of the script; returns what broke a
// promise, or an empty text when the run and the recovery kept them. A run
// that the time limit stops is compared with nothing, and a script whose
// clean run it stops counts no allocations.
std::string CheckFailingAt(const TOomScript& script, const TCleanRun& clean, uint64_t n, oom::TMode mode);

}  // namespace fuzz
