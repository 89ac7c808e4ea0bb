#pragma once
// Shared helpers of the statement and expression readers.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Script/core/Function.h"
#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/parser/Parser.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

// A text nests by recursion of the readers (brackets, calls' arguments,
// indexes, nested statements, signs), which takes their stack and, once the
// tree is built, the evaluator's. Beyond kMaxNesting levels open at once the
// text is refused, so no text can exhaust the stack. A chain of binary
// operators is read in a loop and evaluated in one, and does not count,
// however deep a tree it makes.
inline void CheckLimit(int64_t levels) {
    if (levels > kMaxNesting) ScanError(FmtLoadStr(cpeNestingTooDeep, {kMaxNesting}));
}

// One reader level open while it lives.
class TNestingGuard {
public:
    explicit TNestingGuard(TParser& parser) : nesting_(parser.nesting_) {
        CheckLimit(int64_t(nesting_) + 1);
        ++nesting_;
    }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
    ~TNestingGuard() { --nesting_; }

    // The reader levels open in the parser.
    static int Open(const TParser& parser) noexcept { return parser.nesting_; }

private:
    int& nesting_;
};

// Skips blanks; true when no token is left.
inline bool AtEnd(TTokenList& tokens) {
    Test(tokens, ttNone);
    return tokens.Empty();
}

// Consumes the keyword or sign that must come next, or raises the message
// at the token found instead.
inline void Expect(TTokenList& tokens, TTokenType keyword, TMessageId message) {
    if (!TestDelete(tokens, keyword)) ScanError(LoadStr(message));
}
inline void Expect(TTokenList& tokens, std::string_view sign, TMessageId message) {
    if (!TestDelete(tokens, ttNone, sign)) ScanError(LoadStr(message));
}

inline std::unique_ptr<TFuncExpr> NewCall(const TParser& parser, std::string_view name, int32_t pos = LastPos) {
    return std::make_unique<TFuncExpr>(parser.LookUpFunction(name, pos), pos);
}

// A call of one of the readers' own statements or operators, named by a
// literal: a parser looks each up once.
inline std::unique_ptr<TFuncExpr> NewCall(const TParser& parser, const char* name, int32_t pos = LastPos) {
    return std::make_unique<TFuncExpr>(parser.ReaderFunction(name, pos), pos);
}

}  // namespace Script
