#pragma once
// Shared helpers of the statement and expression readers.

#include <memory>
#include <string_view>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

// Counts how deeply the readers recurse (brackets, blocks, calls' arguments,
// signs); beyond kMaxNesting levels the text is refused, so no text can
// exhaust the stack while it is parsed or evaluated. A chain of binary
// operators is read in a loop and evaluated in one, and does not count.
class TNestingGuard {
public:
    explicit TNestingGuard(TScript& script) : nesting_(script.nesting_) {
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

// The library's function of that name: a call node is bound while it is
// built, so a name the library lacks is a compile-time error at the call.
inline std::shared_ptr<TFunction> LookUpFunction(const TScript& script, std::string_view name, int32_t pos) {
    const std::string folded = fw::AnsiUpperCase(name);
    TFuncs* library = script.Functions();
    std::shared_ptr<TFunction> function = library ? library->GetFunctionShared(folded) : nullptr;
    if (!function) throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {folded}), pos);
    return function;
}

inline std::unique_ptr<TFuncExpr> NewCall(const TScript& script, std::string_view name, int32_t pos = LastPos) {
    return std::make_unique<TFuncExpr>(LookUpFunction(script, name, pos), pos);
}

// A call of one of the readers' own statements or operators, named by a
// literal: a compile looks each up once.
inline std::unique_ptr<TFuncExpr> NewCall(const TScript& script, const char* name, int32_t pos = LastPos) {
    return std::make_unique<TFuncExpr>(script.ReaderFunction(name, pos), pos);
}

}  // namespace Script
