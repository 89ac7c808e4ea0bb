#pragma once
// The guard of call and element nodes: an ERuntimeError passes unchanged,
// any other framework exception becomes an ERuntimeError with the node's
// position, and foreign exception objects pass untouched.

#include <cstdint>

#include "errors/ScriptExceptions.h"

namespace Script {

template <typename F>
inline void GuardedAt(int32_t position, F&& body) {
    try {
        body();
    } catch (const ERuntimeError&) {
        throw;
    } catch (const fw::Exception& e) {
        throw ERuntimeError(e.Message(), position);
    }
}

}  // namespace Script
