#include "Script/tokenizer/Token.h"

namespace Script {

namespace {

// AnsiUpperCase's folding (ASCII and the Latin-1 letters), done in place:
// the tokenizer creates an identifier token for every name it reads, and
// this keeps that free of a second string.
constexpr char FoldUpper(char ch) noexcept {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char>(c - 0x20);
    return ch;
}

}  // namespace

void TToken::FoldIdentifier() noexcept {
    for (char& ch : Text) ch = FoldUpper(ch);
}

void TTokenList::Insert0(TToken token) {
    // Reuse the slot of a consumed token when there is one, so that a
    // synthetic first token costs no shift of the whole list.
    if (head_ > 0) {
        tokens_[--head_] = std::move(token);
    } else {
        tokens_.insert(tokens_.begin(), std::move(token));
    }
}

}  // namespace Script
