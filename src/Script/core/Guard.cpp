#include "Script/core/Guard.h"

#include <exception>
#include <new>

namespace Script {

void RaiseAt(int32_t position) {
    try {
        try {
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
    } catch (const std::bad_alloc&) {
        // Building the error's message ran out of memory.
        throw ERuntimeAbort::OutOfMemory(position);
    }
}

}  // namespace Script
