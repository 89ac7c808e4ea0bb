/*
 * Reports a finding on stderr and aborts, unless its kind is on the ignore list, which is read
 * once per process.
 */
#include "Finding.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

bool Ignored(const char* kind) {
    static const std::string ignored = [] {
        const char* list = std::getenv("FUZZ_IGNORE");
        // The outer commas make only whole kinds match: "edit" does not match "editing".
        return "," + std::string(list ? list : "") + ",";
    }();
    return ignored.find("," + std::string(kind) + ",") != std::string::npos;
}

void Finding(const char* kind, const std::string& what) {
    if (Ignored(kind)) return;
    std::fprintf(stderr, "==FINDING== [%s] %s\n", kind, what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
