// Prints the tokens of a script file, one per line: type, position, text.
//
//   example_tokens script.tsc

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "Script/tokenizer/Tokenizer.h"

namespace {

const char* TypeName(Script::TTokenType type) {
    static const char* const kNames[] = {
        "ttNone",  "ttSpace", "ttString", "ttInteger", "ttFloat",  "ttBEZ",   "ttCONST", "ttBEGIN", "ttEND",
        "ttIF",    "ttTHEN",  "ttELSE",   "ttWHILE",   "ttREPEAT", "ttUNTIL", "ttFOR",   "ttTO",    "ttDOWNTO",
        "ttDO",    "ttAND",   "ttOR",     "ttXOR",     "ttDIV",    "ttMOD",   "ttNOT",
    };
    const auto k = static_cast<size_t>(type);
    return k < std::size(kNames) ? kNames[k] : "?";
}

// Token texts may hold line breaks and other control characters (from
// #13 and the like); show those as #code so that every token stays on its
// line.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 32 || c == 127) {
            out += '#' + std::to_string(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "example_tokens") << " <script file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();

    Script::TTokenList tokens;
    try {
        Script::Tokenize(text, tokens);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    for (size_t k = 0; k < tokens.Count(); ++k) {
        const Script::TToken& t = tokens[k];
        std::cout << TypeName(t.TokenType) << '\t' << t.Position << '\t' << Shown(t.Text) << '\n';
    }
    return 0;
}
