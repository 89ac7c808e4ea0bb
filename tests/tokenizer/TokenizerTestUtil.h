#pragma once
// Helpers shared by the tokenizer tests: tokens as plain values, so that a
// whole list compares (and prints) in one assertion.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Script/tokenizer/Token.h"

namespace Script::testing {

struct Tok {
    TTokenType type;
    std::string text;
    int32_t pos;

    bool operator==(const Tok&) const = default;
};

inline const Tok kBlank{ttSpace, "", -1};

inline std::vector<Tok> ToToks(const TTokenList& list) {
    std::vector<Tok> out;
    for (size_t k = 0; k < list.Count(); ++k) out.push_back({list[k].TokenType, list[k].Text, list[k].Position});
    return out;
}

// Control characters are shown as #code so that a failure message stays
// readable.
inline std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 32 || c >= 127) {
            out += '#' + std::to_string(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline void PrintTo(const Tok& t, std::ostream* os) {
    *os << "{" << static_cast<int>(t.type) << ", \"" << Printable(t.text) << "\", " << t.pos << "}";
}

inline std::string SyntaxMessage(const std::string& msg, int32_t pos) {
    return "Syntaxerror: " + msg + " [Postition " + std::to_string(pos) + "]";
}

}  // namespace Script::testing
