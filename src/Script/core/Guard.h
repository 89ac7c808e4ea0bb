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

template <typename F>
inline void GuardedAt(int32_t position, F&& body) {
    try {
        body();
    } catch (const ERuntimeError&) {
        throw;
    } catch (const ERTEAbort& e) {
        throw ERuntimeAbort(e.Message(), position);
    } catch (const fw::Exception& e) {
        throw ERuntimeError(e.Message(), position);
    } catch (const std::bad_alloc&) {
        throw ERuntimeAbort::OutOfMemory(position);
    } catch (const std::exception& e) {
        throw ERuntimeError(e.what(), position);
    }
}

}  // namespace Script
