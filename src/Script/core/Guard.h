#pragma once
// The guard of call and element nodes: every failure inside a call leaves it
// as an ERuntimeError with the position of the innermost node at which it
// arose. An ERuntimeError passes unchanged; any other framework exception,
// and any standard one, takes its message (what()) and the node's position;
// running out of memory, and an ERTEAbort, become an ERuntimeAbort, which
// ends the run. Exception objects of other types pass untouched.

#include <cstdint>
#include <exception>
#include <new>

#include "Script/errors/ScriptExceptions.h"

namespace Script {

// Turns the exception being handled into the node's error, as above; an
// error whose message cannot be built for want of memory becomes the
// out-of-memory abort, which needs none.
[[noreturn]] [[gnu::cold]] void RaiseAt(int32_t position);

template <typename F>
inline void GuardedAt(int32_t position, F&& body) {
    try {
        body();
    } catch (const ERuntimeError&) {
        throw;
    } catch (...) {
        RaiseAt(position);
    }
}

}  // namespace Script
