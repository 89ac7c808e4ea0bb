#pragma once
// Shared helpers of the statement and expression readers.

#include <memory>
#include <string_view>

#include "Script/core/Function.h"
#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/parser/Parser.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

// Counts how deeply the readers recurse; beyond kMaxNesting levels the text
// is refused, so no text can exhaust the stack while it is parsed.
class TNestingGuard {
public:
    explicit TNestingGuard(TParser& parser) : nesting_(parser.nesting_) {
        if (++nesting_ > kMaxNesting) {
            --nesting_;
            TooDeep();
        }
    }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
    ~TNestingGuard() { --nesting_; }

    [[noreturn]] static void TooDeep() { ScanError(FmtLoadStr(cpeNestingTooDeep, {kMaxNesting})); }

private:
    int& nesting_;
};

// Appends an argument and refuses a tree that has grown too deep: a long
// chain of operators builds a deep tree without deep recursion.
inline void AddChecked(TFuncExpr& node, std::unique_ptr<TExpr> arg) {
    node.AddArg(std::move(arg));
    if (node.Height() > static_cast<uint32_t>(kMaxNesting)) TNestingGuard::TooDeep();
}

inline std::unique_ptr<TFuncExpr> NewCall(const TParser& parser, std::string_view name, int32_t pos = LastPos) {
    return std::make_unique<TFuncExpr>(parser.LookUpFunction(name, pos), pos);
}

}  // namespace Script
