#pragma once
// The statement and expression readers: they consume a script's tokens from
// the front of the list and build its tree of calls, binding every name
// they read (library functions first, then constants, whose values are
// folded into the tree, then variables, created on first use).

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Script/core/DataItems.h"
#include "Script/core/Expr.h"
#include "Script/tokenizer/Token.h"
#include "Script/Export.h"

namespace Script {

class TFunction;
class TPackedTrees;

// What the readers bind names against: a library of functions and a
// script's data items. Names arrive folded to upper case.
class TNameScope {
public:
    virtual ~TNameScope() = default;
    // The function of that name, or null.
    virtual std::shared_ptr<TFunction> FindFunction(std::string_view name) const = 0;
    // The first data item of that name, or null.
    virtual TDataItem* FindDataItem(std::string_view name) const = 0;
    // The variable of that name, created on first use; null when the name
    // belongs to a constant.
    virtual TVariable* GetVariable(std::string_view name) = 0;
    // Takes a constant that the text's CONST section declares.
    virtual void AddConstant(std::unique_ptr<TConstant> constant) = 0;
};

class SCRIPT_API TParser {
public:
    // A script's readers may pack its top-level statements as they go
    // (core/PackedTrees.h).
    explicit TParser(TNameScope& names, TPackedTrees* packer = nullptr) noexcept : names_(names), packer_(packer) {}
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    // The statement readers.
    std::unique_ptr<TFuncExpr> ReadScript(TTokenList& tokens);
    void ReadConst(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadBlock(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadInstr(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadIf(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadWhile(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadRepeat(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadFor(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadAssign(TTokenList& tokens);
    // The expression readers.
    std::unique_ptr<TExpr> ReadExpr(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadExprAdd(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadExprMult(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadTerm(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadConstValue(TTokenList& tokens);
    std::unique_ptr<TVarExpr> ReadVar(TTokenList& tokens);
    std::unique_ptr<TFuncExpr> ReadFunc(TTokenList& tokens);

    // The function a call of that name calls: a call node is bound while it
    // is built, so a name the library lacks is a compile-time error at pos.
    std::shared_ptr<TFunction> LookUpFunction(std::string_view name, int32_t pos) const;
    // The same for a name the readers give as a literal, looked up once
    // (again after host code has run: a CONST's may change the library).
    std::shared_ptr<TFunction> ReaderFunction(const char* name, int32_t pos) const;

private:
    friend class TNestingGuard;

    void ReadArguments(TTokenList& tokens, TFuncExpr& node);
    // A statement of the script's own list, packed where the packer says.
    std::unique_ptr<TExpr> ReadTopStatement(TTokenList& tokens);
    // Reads the variable named by the first token; item is what the name
    // was found as (null when unknown, so the variable is created).
    std::unique_ptr<TVarExpr> ReadVarItem(TTokenList& tokens, TDataItem* item, bool checkFunction);

    TNameScope& names_;
    TPackedTrees* packer_;
    int nesting_ = 0;  // how deeply the readers recurse
    // The functions of the readers' own names, by the address of the name:
    // a slot each, so that finding one is a load and a compare. Two names
    // that share a slot take turns, which costs only another lookup.
    static constexpr size_t kReaderSlots = 64;
    struct TReaderSlot {
        const char* name = nullptr;
        std::shared_ptr<TFunction> function;
    };
    void ForgetReaderFunctions() noexcept;
    mutable std::array<TReaderSlot, kReaderSlots> readerFunctions_;
    // String constants read lately, a slot each by a hash of the text: a
    // script repeats its strings, and constants of the same text then share
    // one buffer instead of each having its own (a value changes its own
    // copy only, so sharing one shows nowhere).
    static constexpr size_t kStringSlots = 64;
    fw::Variant SharedString(std::string&& text);
    std::array<fw::Variant, kStringSlots> recentStrings_;
};

}  // namespace Script
