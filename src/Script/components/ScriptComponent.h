#pragma once
// TScript: holds a script's text, compiles it into a tree of function calls
// and runs it. A host sets Text and Functions, optionally presets constants
// (SetConst), compiles, presets variables (SetVar), executes and reads the
// results (GetVar, GetScriptResult).
//
// Host code may run while a script executes (an OnEval handler, the message
// pump). From there Compile and Execute of the same TScript are refused with
// the framework's Exception; the running tree is never destroyed under it.
// Destroying a TScript from code that its own Execute is running is not
// supported.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Script/core/DataItems.h"
#include "Script/core/Expr.h"
#include "Script/core/HostValues.h"
#include "Script/core/Limits.h"
#include "Script/framework/Component.h"
#include "Script/framework/Variant.h"
#include "Script/tokenizer/Token.h"

namespace fw {
class TTreeView;
class TMemo;
}  // namespace fw

namespace Script {

class TFuncs;

// How deep the parsers nest and how deep a compiled tree may be. Chosen so
// that evaluating, parsing and releasing a tree at the limit fit a thread
// with a 1 MiB stack.
constexpr int kMaxNesting = 1000;

class TScript : public fw::TComponent {
public:
    explicit TScript(fw::TComponent* owner = nullptr);
    ~TScript() override;

    const char* ClassName() const override { return "TScript"; }
    std::vector<fw::TPropInfo> PublishedProperties() override;

    // Published properties.
    bool Exceptions() const noexcept { return exceptions_; }
    void SetExceptions(bool value) noexcept { exceptions_ = value; }
    const std::string& Text() const noexcept { return text_; }
    void SetText(std::string value);
    TFuncs* Functions() const noexcept { return functions_; }
    void SetFuncs(TFuncs* value);

    // Constants and variables. Compile removes every variable, so a host
    // presets variables after it (and after each Compile).
    void SetConst(const std::string& name, const fw::Variant& value);
    void SetVar(const std::string& name, const fw::Variant& value);
    fw::Variant GetVar(const std::string& name);
    fw::Variant GetScriptResult();
    // The same with plain C++ values (core/HostValues.h): SetVar("N", 5),
    // SetVar("NAMES", std::vector<std::string>{...}), GetVar<int>("RESULT").
    // GetVar<T> raises fw::Exception naming the variable when it holds no
    // value or one of another kind.
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, fw::Variant>)
    void SetVar(const std::string& name, const T& value) {
        SetVar(name, ToVariant(value));
    }
    template <typename T>
    T GetVar(const std::string& name) {
        return FromVariant<T>(GetVar(name), detail::VariablePlace(name));
    }

    void Compile();
    void Execute();
    bool Compiled() const noexcept { return compiled_; }

    // Limits on each Compile and Execute; exceeding one raises ERuntimeError
    // at the call (while compiling: the token) where it happened. A new
    // limit applies from the next Compile or Execute.
    // Bytes of string and array values a run may hold besides what its
    // thread held when it started; compiling counts its text, tokens and
    // nodes against it too. kDefaultMaxMemory (1 GiB) at first; 0: none.
    void SetMaxMemory(uint64_t bytes) noexcept { run_.Limits.MaxMemory = bytes; }
    uint64_t MaxMemory() const noexcept { return run_.Limits.MaxMemory; }
    // Completed calls a run may make (every statement and operator is one).
    // 0 (the default): none.
    void SetMaxSteps(uint64_t calls) noexcept { run_.Limits.MaxSteps = calls; }
    uint64_t MaxSteps() const noexcept { return run_.Limits.MaxSteps; }
    // Time from the start of each Compile or Execute. 0 (the default): none.
    void SetTimeLimit(std::chrono::milliseconds limit) noexcept {
        run_.Limits.TimeLimit = limit.count() > 0 ? limit : std::chrono::milliseconds(0);
    }
    std::chrono::milliseconds TimeLimit() const noexcept { return run_.Limits.TimeLimit; }
    // The longest text Compile accepts under MaxMemory (the tokenizer's
    // kMaxTextLength at most): compiling counts the text and room for the
    // tokens it holds at once before it reads them, so a longer text
    // exceeds the limit.
    size_t MaxTextLength() const noexcept;
    // Asks the running Compile or Execute to stop: it raises ERuntimeError
    // "Script terminated by the host" at the next completed call (while
    // compiling: at the token being read). Safe to call from any thread and
    // from a signal handler. Each Compile and Execute starts without a
    // request, so one made while nothing runs has no effect.
    void Terminate() noexcept { run_.Terminate(); }
    bool Running() const noexcept { return running_ > 0; }
    // The compiled tree, or null.
    TFuncExpr* Tree() const noexcept { return tree_.get(); }

    // Lookups used by the parser and the nodes.
    TDataItem* FindDataItem(std::string_view name) const;
    TVariable* GetVariable(std::string_view name);
    TConstant* GetConstant(std::string_view name) const;
    void AddDataItem(std::unique_ptr<TDataItem> item);
    int DataItemCount() const noexcept { return static_cast<int>(items_.size()); }
    TDataItem* DataItems(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

    // The statement parser.
    std::unique_ptr<TFuncExpr> ReadScript(TTokenList& tokens);
    void ReadConst(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadBlock(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadInstr(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadIf(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadWhile(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadRepeat(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadFor(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadAssign(TTokenList& tokens);
    // The expression parser.
    std::unique_ptr<TExpr> ReadExpr(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadExprAdd(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadExprMult(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadTerm(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadConstValue(TTokenList& tokens);
    std::unique_ptr<TExpr> ReadValue(TTokenList& tokens);
    std::unique_ptr<TVarExpr> ReadVar(TTokenList& tokens);
    std::unique_ptr<TFuncExpr> ReadFunc(TTokenList& tokens);

    // Design aids.
    void ShowTree(fw::TTreeView& treeView);
    static int LineOfPos(const fw::TMemo& memo, int pos);
    static int ColOfPos(const fw::TMemo& memo, int pos);

protected:
    void Notification(fw::TComponent* component, fw::TOperation operation) override;

private:
    friend class TNestingGuard;

    void ReadArguments(TTokenList& tokens, TFuncExpr& node);
    // The library's function of a name the readers give as a literal; while
    // compiling, each is looked up once (host code that runs in between,
    // a CONST's, may change the library and empties the cache).
    friend std::unique_ptr<TFuncExpr> NewCall(const TScript& script, const char* name, int32_t pos);
    std::shared_ptr<TFunction> ReaderFunction(const char* name, int32_t pos) const;
    // Reads the variable named by the first token; item is what the name
    // was found as (null when unknown, so the variable is created).
    std::unique_ptr<TVarExpr> ReadVarItem(TTokenList& tokens, TDataItem* item, bool checkFunction);

    void RefuseWhileRunning(const char* what) const;
    void RemoveCompiledItems();
    void Reindex();
    template <typename F>
    void UnderErrorPolicy(F&& body);

    bool exceptions_ = true;
    std::string text_;
    TFuncs* functions_ = nullptr;
    std::vector<std::unique_ptr<TDataItem>> items_;
    // Name -> the first data item of that name.
    std::unordered_map<std::string_view, TDataItem*> index_;
    // Constants that a compile's CONST section declared; the next compile drops them.
    std::vector<TDataItem*> compiledConstants_;
    mutable std::vector<std::pair<const char*, std::shared_ptr<TFunction>>> readerFunctions_;
    TNodeArena arena_;  // where the tree's nodes live; declared first, so it goes last
    std::unique_ptr<TFuncExpr> tree_;
    bool compiled_ = false;
    int running_ = 0;
    int nesting_ = 0;  // parser recursion depth while compiling
    bool compiling_ = false;
    TRun run_;  // limits, and the state of the Compile or Execute in progress
};

}  // namespace Script
