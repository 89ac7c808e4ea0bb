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

// A text nests in two ways: by recursion (brackets, calls, nested
// statements), which takes the readers' stack, and by a chain of operators,
// which a loop builds into a deep tree that evaluating and releasing take
// the stack for. One measure counts both: at any point of reading, the
// readers open there plus the levels of the tree already built below it.
// Beyond kMaxNesting the text is refused, so no text can exhaust the stack.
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

// The limit at a node just built or grown below the open readers.
inline void CheckLimit(const TParser& parser, const TExpr& node) {
    CheckLimit(int64_t(TNestingGuard::Open(parser)) + node.Height());
}

// Appends an argument and checks the limit at the node that grew.
inline void AddChecked(const TParser& parser, TFuncExpr& node, std::unique_ptr<TExpr> arg) {
    node.AddArg(std::move(arg));
    CheckLimit(parser, node);
}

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

}  // namespace Script
