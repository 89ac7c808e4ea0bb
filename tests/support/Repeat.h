#pragma once
// Long texts for tests: a piece written n times over.

#include <string>

namespace testing_support {

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace testing_support
