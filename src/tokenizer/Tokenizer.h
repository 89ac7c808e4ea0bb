#pragma once
// The tokenizer: turns a text into tokens, and the stream operations by
// which every reader looks at the token list and consumes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/Token.h"

namespace Script {

// Position of the token that Test examined last; -1 after Tokenize starts.
// One value per thread, so each thread may compile its own scripts.
extern thread_local int32_t LastPos;

// Appends the tokens of text to the list; raises ESyntaxError on a lexical
// error, leaving the tokens finished before it in the list.
void Tokenize(std::string_view text, TTokenList& tokens);

// Skips (removes) leading blank tokens, then tells whether the first token
// has the type and, when text is not empty, exactly that text.
bool Test(TTokenList& tokens, TTokenType type, std::string_view text = {});
// Test, and removes the token when it matched.
bool TestDelete(TTokenList& tokens, TTokenType type, std::string_view text = {});
// Looks at the first non-blank token after the first one; removes nothing.
bool NextTest(const TTokenList& tokens, TTokenType type, std::string_view text = {});
// Raises ESyntaxError with the message and LastPos.
[[noreturn]] void ScanError(const std::string& message);

TTokenType KeywordType(std::string_view word);
int32_t HexToInt(std::string_view digits) noexcept;

}  // namespace Script
