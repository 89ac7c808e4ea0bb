#include <string>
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
    TUnfinishedScanner scanner;
    scanner.Add(text);
    return scanner.Unfinished();
}

void TUnfinishedScanner::Add(std::string_view piece) {
    if (broken_) return;
    // A piece that goes on inside a string or a comment reads as one that
    // opens it: the tokenizer then sees exactly what the whole text shows.
    std::string resumed;
    if (inString_ || inComment_) {
        resumed.reserve(piece.size() + 1);
        resumed += inString_ ? '\'' : '{';
        resumed += piece;
        piece = resumed;
    }
    TTokenList tokens;
    machine::TStateId end;
    try {
        end = machine::TokenizeToEnd(piece, tokens);
    } catch (const ESyntaxError&) {
        broken_ = true;
        return;
    }
    inString_ = end == machine::sInString;
    inComment_ = end == machine::sBraceComment;
    for (size_t i = 0; i < tokens.Count(); ++i) {
        const TToken& token = tokens[i];
        if (token.TokenType == ttSpace) continue;
        needsMore_ = NeedsMore(token);
        if (token.TokenType == ttNone) {
            if (token.Text == "(" || token.Text == "[") ++brackets_;
            if (token.Text == ")" || token.Text == "]") --brackets_;
        } else if (token.TokenType == ttBEGIN || token.TokenType == ttREPEAT) {
            ++blocks_;
        } else if (token.TokenType == ttEND || token.TokenType == ttUNTIL) {
            --blocks_;
        }
        if (brackets_ < 0 || blocks_ < 0) {
            broken_ = true;
            return;
        }
    }
}

bool TUnfinishedScanner::Unfinished() const noexcept {
    return !broken_ && (inString_ || inComment_ || brackets_ > 0 || blocks_ > 0 || needsMore_);
}

}  // namespace Script
