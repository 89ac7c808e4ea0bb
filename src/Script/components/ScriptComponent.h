#pragma once
// TScript: holds a script's text, compiles it into a tree of function calls
// and runs it. A host sets Text and Functions, optionally presets constants
// (SetConst), compiles, presets variables (SetVar), executes and reads the
// results (GetVar, GetScriptResult).
//
// Host code may run while a script executes (an OnEval handler, the message
// pump). From there Compile and Execute of the same TScript are refused with
// the framework's Exception, and so are changes to the running tree
// (TFuncExpr::AddArg); the running tree is never destroyed under it. Host
// code that runs while the script compiles (the statement handler, a host
// function a CONST calls) may not set its Text either.
// Destroying a TScript from code that its own Execute is running is not
// supported.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Script/components/NameIndex.h"
#include "Script/core/DataItems.h"
#include "Script/core/Expr.h"
#include "Script/core/HostValues.h"
#include "Script/core/LimitConstants.h"
#include "Script/debug/Debug.h"
#include "Script/framework/Component.h"
#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {
class TTreeView;
class TMemo;
}  // namespace fw

namespace Script {

class TFuncs;

class TScript : public fw::TComponent {
public:
    explicit TScript(fw::TComponent* owner = nullptr);
    // A script on a library, with its text: Functions and Text set at once.
    TScript(TFuncs& functions, std::string text, fw::TComponent* owner = nullptr);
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
    // The same as SetFuncs, under the property's own name.
    void SetFunctions(TFuncs* value) { SetFuncs(value); }

    // Constants and variables. Compile removes every variable, so a host
    // presets variables after it (and after each Compile).
    void SetConst(const std::string& name, const fw::Variant& value);
    void SetVar(const std::string& name, const fw::Variant& value);
    fw::Variant GetVar(const std::string& name);
    fw::Variant GetScriptResult();
    // The variable RESULT, without making it: null where the script has
    // none (it never named RESULT, or declared it a constant). How a host
    // reads the result without changing the script's data items.
    TVariable* ResultVariable() const;
    // The variables, in the order they came to be (presets, then as the
    // script named them); one that nothing assigned holds an empty value.
    std::vector<TVariable*> Variables() const;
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
    // The same, or `fallback` while the variable holds no value; a value of
    // another kind still raises.
    template <typename T>
    T GetVar(const std::string& name, T fallback) {
        const fw::Variant value = GetVar(name);
        return value.IsEmpty() ? fallback : FromVariant<T>(value, detail::VariablePlace(name));
    }

    void Compile();
    void Execute();
    // Compiles when the text is not compiled (which clears the variables),
    // then presets the variables with the values, then runs:
    // Execute({{"RATE", 0.1}, {"PRICES", std::vector<double>{40, 25.5}}}).
    void Execute(std::initializer_list<TNamedValue> presets);
    bool Compiled() const noexcept { return compiled_; }

    // Limits on each Compile and Execute; exceeding one raises ERuntimeAbort
    // at the call (while compiling: the token) where it happened. A new
    // limit applies from the next Compile or Execute.
    // Bytes of string and array values a run may hold besides what its
    // thread held when it started; compiling counts its text, tokens and
    // nodes against it too. kDefaultMaxMemory (1 GiB) at first; 0: none.
    void SetMaxMemory(uint64_t bytes) noexcept;
    uint64_t MaxMemory() const noexcept;
    // Completed calls a run may make (every statement and operator is one).
    // 0 (the default): none.
    void SetMaxSteps(uint64_t calls) noexcept;
    uint64_t MaxSteps() const noexcept;
    // Time from the start of each Compile or Execute. 0 (the default): none.
    void SetTimeLimit(std::chrono::milliseconds limit) noexcept;
    std::chrono::milliseconds TimeLimit() const noexcept;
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
    void Terminate() noexcept;
    bool Running() const noexcept { return running_ > 0; }
    // The compiled tree, or null. Every statement is built for good: a long
    // script's packed statements are built here, so the script changes.
    TFuncExpr* Tree();
    // Called by each Compile with each top-level statement it reads, whole,
    // before a long script's statement is packed: tools that look at every
    // statement so never need the whole tree at once. The handler may read
    // the statement only; it runs while compiling, so it cannot compile or
    // run this script, and what it raises ends the Compile.
    void SetOnStatement(TOnStatement handler);
    // The bytes of nodes a compiled tree keeps before it packs its further
    // top-level statements, which then take a third of the room and are
    // built again for each run. A new budget applies from the next Compile
    // and run. 0: every statement is packed.
    void SetTreeBudget(size_t bytes) noexcept;
    size_t TreeBudget() const noexcept;

    // Watching a run (debug/Debug.h). The hook is called before each
    // statement of each run from the next Execute on; a profile set here
    // records each run into it, and must outlive the runs (null: none).
    // Refused, with the framework's Exception, while the script runs.
    void SetStatementHook(TStatementHook hook);
    void ClearStatementHook();
    void SetProfile(TProfile* profile);

    // The data items: the constants and variables in the order they were
    // made. Looking a name up folds it to upper case; the first item of
    // that name wins. GetVariable creates the variable on first use (null
    // when the name belongs to a constant): a host that builds a tree
    // itself binds its variable nodes through it.
    TDataItem* FindDataItem(std::string_view name) const;
    TVariable* GetVariable(std::string_view name);
    TConstant* GetConstant(std::string_view name) const;
    int DataItemCount() const noexcept { return static_cast<int>(items_.size()); }
    TDataItem* DataItems(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

    // Design aids.
    void ShowTree(fw::TTreeView& treeView);
    static int LineOfPos(const fw::TMemo& memo, int pos);
    static int ColOfPos(const fw::TMemo& memo, int pos);

protected:
    void Notification(fw::TComponent* component, fw::TOperation operation) override;

private:
    // What the parser binds names against while this script compiles.
    class TCompileScope;

    void AddDataItem(std::unique_ptr<TDataItem> item);
    // FindDataItem for a name that is upper case already (the readers').
    TDataItem* FindFoldedDataItem(std::string_view name) const noexcept {
        TDataItem* const* item = index_.Find(name);
        return item ? *item : nullptr;
    }
    void RefuseWhileRunning(const char* what) const;
    // Compiling's first step; all or nothing.
    void RemoveCompiledItems();
    // Drops the data items after the first count (what a failed compile
    // made); never fails, as it runs on the way out of a failure.
    void ForgetItemsFrom(size_t count) noexcept;
    template <typename F>
    void UnderErrorPolicy(F&& body);

    bool exceptions_ = true;
    std::string text_;
    TFuncs* functions_ = nullptr;
    std::vector<std::unique_ptr<TDataItem>> items_;
    // Name -> the first data item of that name.
    TNameIndex<TDataItem*> index_;
    // Constants that a compile's CONST section declared; the next compile drops them.
    std::vector<TDataItem*> compiledConstants_;
    // Where the tree's nodes live, its packed statements, and the run with
    // the limits: the library's own, out of the hosts' sight. Made first, so
    // that it goes after the tree.
    struct TMachinery;
    std::unique_ptr<TMachinery> machinery_;
    std::unique_ptr<TFuncExpr> tree_;
    bool compiled_ = false;
    int running_ = 0;
    bool compiling_ = false;
};

}  // namespace Script

SCRIPT_API_END
