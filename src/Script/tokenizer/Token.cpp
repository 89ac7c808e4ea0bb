#include "Script/tokenizer/Token.h"

#include "Script/framework/CharCase.h"
#include "Script/tokenizer/Tokenizer.h"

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

bool TTokenList::Refill() const {
    if (!source_ && ahead_.empty()) return false;
    // Whoever still refers to a consumed token is done with it by now: the
    // readers ask for more only once every token held was consumed.
    tokens_.clear();
    head_ = 0;
    tokens_.swap(ahead_);
    if (source_ && tokens_.size() < kTokenChunk && !source_->Fill(tokens_, kTokenChunk)) source_ = nullptr;
    return !tokens_.empty();
}

void TTokenList::CheckRest() const {
    if (source_) source_->CheckRest();
}

const TToken* TTokenList::Peek(size_t i) const {
    size_t k = head_ + i;
    if (k < tokens_.size()) return &tokens_[k];
    k -= tokens_.size();
    while (k >= ahead_.size()) {
        if (!source_) return nullptr;
        if (!source_->Fill(ahead_, k + 64)) source_ = nullptr;
    }
    return &ahead_[k];
}

}  // namespace Script
