#include "Script/tokenizer/Token.h"

#include "Script/framework/CharCase.h"

namespace Script {

// AnsiUpperCase's folding, done in place: the tokenizer creates an
// identifier token for every name it reads, and this keeps that free of a
// second string.
void TToken::FoldIdentifier() noexcept {
    for (char& ch : Text) ch = fw::AnsiUpper(ch);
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
