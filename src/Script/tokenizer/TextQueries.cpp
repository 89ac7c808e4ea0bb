#include <string_view>

#include "Script/errors/ScriptExceptions.h"
#include "Script/tokenizer/Tokenizer.h"
#include "Script/tokenizer/TokenizerMachine.h"

namespace Script {

namespace {

// The tokens that leave a statement or expression waiting for more:
// every keyword but END, and every operator or punctuation but the
// closing brackets and the semicolon.
bool NeedsMore(const TToken& token) {
    if (token.TokenType == ttNone) return token.Text != ")" && token.Text != "]" && token.Text != ";";
    return token.TokenType >= ttCONST && token.TokenType != ttEND;
}

}  // namespace

bool IsKeyword(std::string_view word) { return KeywordType(word) != ttBEZ; }

bool IsName(std::string_view text) {
    TTokenList tokens;
    try {
        Tokenize(text, tokens);
    } catch (const ESyntaxError&) {
        return false;
    }
    return tokens.Count() == 1 && tokens.First().TokenType == ttBEZ;
}

bool IsUnfinished(std::string_view text) {
    TTokenList tokens;
    machine::TStateId end;
    try {
        end = machine::TokenizeToEnd(text, tokens);
    } catch (const ESyntaxError&) {
        return false;
    }
    if (end == machine::sInString || end == machine::sBraceComment) return true;
    int brackets = 0;
    int blocks = 0;
    const TToken* last = nullptr;
    for (size_t i = 0; i < tokens.Count(); ++i) {
        const TToken& token = tokens[i];
        if (token.TokenType == ttSpace) continue;
        last = &token;
        if (token.TokenType == ttNone) {
            if (token.Text == "(" || token.Text == "[") ++brackets;
            if (token.Text == ")" || token.Text == "]") --brackets;
        } else if (token.TokenType == ttBEGIN || token.TokenType == ttREPEAT) {
            ++blocks;
        } else if (token.TokenType == ttEND || token.TokenType == ttUNTIL) {
            --blocks;
        }
        if (brackets < 0 || blocks < 0) return false;
    }
    return brackets > 0 || blocks > 0 || (last && NeedsMore(*last));
}

}  // namespace Script
