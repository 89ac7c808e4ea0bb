#pragma once
// The tokenizer: turns a text into tokens, and the stream operations by
// which every reader looks at the token list and consumes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "Script/tokenizer/Token.h"

namespace Script {

// Position of the token that Test examined last; -1 after Tokenize starts.
// One value per thread, so each thread may compile its own scripts.
// The readers touch it for every token they look at: initial-exec keeps
// each access a plain thread-pointer load instead of a call.
extern thread_local int32_t LastPos __attribute__((tls_model("initial-exec")));

// The longest text Tokenize accepts. Positions are 32-bit and the working
// text is one character longer than the text, so the index one past the
// appended blank must still fit.
constexpr size_t kMaxTextLength = static_cast<size_t>(INT32_MAX) - 2;

// Appends the tokens of text to the list; raises ESyntaxError on a lexical
// error, leaving the tokens finished before it in the list.
void Tokenize(std::string_view text, TTokenList& tokens);

// Skips (removes) leading blank tokens, then tells whether the first token
// has the type and, when text is not empty, exactly that text.
inline bool Test(TTokenList& tokens, TTokenType type, std::string_view text = {}) {
    while (!tokens.Empty() && tokens.First().TokenType == ttSpace) tokens.Delete0();
    if (tokens.Empty()) return false;
    const TToken& t = tokens.First();
    LastPos = t.Position;
    return t.TokenType == type && (text.empty() || t.Text == text);
}
// Test, and removes the token when it matched.
inline bool TestDelete(TTokenList& tokens, TTokenType type, std::string_view text = {}) {
    const bool result = Test(tokens, type, text);
    if (result) tokens.Delete0();
    return result;
}
// Looks at the first non-blank token after the first one; removes nothing.
bool NextTest(const TTokenList& tokens, TTokenType type, std::string_view text = {});
// Raises ESyntaxError with the message and LastPos.
[[noreturn]] void ScanError(const std::string& message);

TTokenType KeywordType(std::string_view word);

// Questions a host asks about a text without compiling it.
// A keyword of the language, in any mix of case ("Downto").
bool IsKeyword(std::string_view word);
// A name a script can give a variable, a constant or a function: one
// identifier that is not a keyword.
bool IsName(std::string_view text);
// True when the text stops where more must follow, so that a console
// reading a script line by line should read another line before compiling:
// inside a string or a { comment, inside parentheses, brackets or an open
// BEGIN or REPEAT, or after a token that can't end a statement (THEN, DO,
// ":=", an operator, a comma). A text with a lexical error, or one that
// closes more than it opened, is complete: more text can't mend it.
bool IsUnfinished(std::string_view text);
int32_t HexToInt(std::string_view digits) noexcept;

}  // namespace Script
