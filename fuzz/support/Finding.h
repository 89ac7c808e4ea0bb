#pragma once
// What a harness reports as a finding besides the sanitizers' own: an
// exception that no host could expect, or a broken promise of the API.

#include <exception>
#include <string>
#include <typeinfo>

#include "errors/ScriptExceptions.h"
#include "framework/Exception.h"

namespace fuzz {

// Prints the finding and aborts, which libFuzzer records as a crash.
[[noreturn]] void Finding(const std::string& what);

// Runs body. Script errors and the framework's exceptions are what a host
// is promised and are taken as a clean end; anything else escaping is a
// finding. Returns true when body ended normally.
template <typename F>
bool Expect(const char* where, F&& body) {
    try {
        body();
        return true;
    } catch (const fw::Exception&) {
        return false;
    } catch (const std::exception& e) {
        Finding(std::string(where) + ": a foreign exception reached the host: " + typeid(e).name() + ": " +
                e.what());
    } catch (...) {
        Finding(std::string(where) + ": a non-standard exception reached the host");
    }
}

}  // namespace fuzz
