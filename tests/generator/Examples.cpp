/*
 * Builds the list of example scripts once, on the first call, from literals compiled in, and turns
 * lone LF breaks into CR LF.
 */
#include "Examples.h"

namespace generator {

namespace {

// Generated from examples/*.tsc by tests/generator/CMakeLists.txt.
const char* const kExamples[] = {
#include "Examples.inc"
};

std::string WithCrLf(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Testing p == text first keeps p[-1] inside the string; a break that is already CR LF
        // passes unchanged.
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return out;
}

}  // namespace

const std::vector<std::string>& ExampleScripts() {
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> list;
        for (const char* text : kExamples) list.push_back(WithCrLf(text));
        return list;
    }();
    return scripts;
}

}  // namespace generator
