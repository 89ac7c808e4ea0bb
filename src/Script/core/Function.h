#pragma once
// Function descriptors: what a library holds and a call node calls.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "Script/core/Expr.h"
#include "Script/core/ScriptTypes.h"
#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {
class TComponent;
}

namespace Script {

// The prepared arguments of one call, as the call protocol hands them to
// Evaluate: the variable node for VAR, the call node for FUNC, and for a
// by-value parameter the constant node holding the value (Value(i) reads it).
//
// A call may pass fewer arguments than the function has parameters (INC and
// DEC rely on it), so every read is checked against Count(): reading a
// missing argument raises ERTE "Argument %d is missing", which the call
// reports as a run-time error at its position. Test Count() for an optional
// argument instead of reading it.
class TArgs {
public:
    TArgs(TExpr* const* items, const fw::Variant* const* values, int count) noexcept
        : items_(items), values_(values), count_(count) {}
    int Count() const noexcept { return count_; }
    TExpr* operator[](int index) const {
        if (!Has(index)) Missing(index);
        return items_[index];
    }

    // The value of a by-value argument, without a copy. Valid until the body
    // stores into a variable: read by-value arguments before writing.
    const fw::Variant& Value(int index) const {
        if (!Has(index)) Missing(index);
        if (!values_[index]) NotAValue(index);  // a VAR or FUNC argument is a node
        return *values_[index];
    }

private:
    bool Has(int index) const noexcept { return static_cast<unsigned>(index) < static_cast<unsigned>(count_); }
    [[noreturn]] static void Missing(int index);
    [[noreturn]] static void NotAValue(int index);

    TExpr* const* items_;
    const fw::Variant* const* values_;
    int count_;
};

class TFunction {
public:
    // The list constructor: keeps the parameter list it is handed. An empty
    // list is taken as a function without parameters.
    TFunction(const std::string& name, TArgType resType, std::vector<TArgType>&& params);
    // The array constructor: every flag word must carry a kind bit, else the
    // framework's Exception "Invalid type: %s!"; an empty array gives one VOID.
    TFunction(const std::string& name, TArgType resType, std::span<const TArgType> params);
    TFunction(const std::string& name, TArgType resType, std::initializer_list<TArgType> params)
        : TFunction(name, resType, std::span<const TArgType>(params.begin(), params.size())) {}
    TFunction(const TFunction&) = delete;
    TFunction& operator=(const TFunction&) = delete;
    virtual ~TFunction() = default;

    // The function's body. Result arrives empty.
    virtual void Evaluate(const TArgs& args, fw::Variant& result) = 0;

    // The call protocol: checks and prepares the arguments, runs Evaluate,
    // checks the result's kind and lets the host pump its messages.
    void Eval(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result);

    // An evaluator for a call of this function with the node's arguments
    // that behaves exactly as the call protocol does, or null for the
    // protocol itself. Asked once per node, before its first evaluation.
    virtual TFuncExpr::TPlan Plan(const TFuncExpr& node) const;

    // Whether the body has no effect but its result or its error, so that
    // calling it again with the same arguments does nothing it did not do,
    // and may give the same (NOW may: the clock need not have moved). Only
    // built-ins are.
    bool IsEffectFree() const noexcept { return EffectFree; }
    // Whether this is one of the library's own functions, whose bodies keep
    // no node they are handed beyond the call.
    bool IsBuiltin() const noexcept { return Builtin; }
    // A number a built-in's descriptor carries so that the layers above can
    // tell it apart in one load (the flat code's role of its calls,
    // builtins/CodeRoles.cpp); 0 for every other function.
    uint8_t RoleTag() const noexcept { return Tag; }

    const std::string Name;  // upper case
    const TArgType ResType;
    const std::vector<TArgType> Params;  // never empty
    const int ParamCount;

protected:
    // The built-ins read by-value arguments through TArgs::Value only (their
    // args[i] is null for a computed value), so the protocol may hand them a
    // variable's or constant's own value instead of a fresh constant node.
    // Every other function gets a constant node per by-value argument.
    bool ValueArgs = false;
    bool EffectFree = false;
    bool Builtin = false;
    uint8_t Tag = 0;

private:
    template <typename TSlot>
    void Call(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result);
    void CallWithNodes(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result);
};

class TArgList;

// A host function's handler: Sender is the TFunc that registered it.
using TOnEvalEvent = std::function<void(fw::TComponent* sender, TArgList& args, fw::Variant& result)>;

// A read-only view of a host function's arguments, valid while the handler
// runs. The typed reads raise ERTE for a missing argument ("Argument %d is
// missing", as TArgs does) or one of another kind, which the call reports as
// a run-time error at its position.
class TArgList {
public:
    explicit TArgList(const TArgs& args) noexcept : args_(args) {}

    int GetCount() const noexcept { return args_.Count(); }
    // The argument node at index, or null outside 0..count-1.
    TExpr* Getarg(int index) const noexcept {
        return index >= 0 && index < args_.Count() ? args_[index] : nullptr;
    }

    fw::Variant Value(int index) const;
    // An Integer constant node, what a host's Integer parameter is mostly
    // handed, is read here without a call into the library.
    int32_t Int(int index) const {
        if (index >= 0 && index < args_.Count()) {
            const TExpr* node = args_[index];
            if (node->Kind() == TExprKind::Const) {
                const fw::Variant& value = static_cast<const TConstExpr*>(node)->Value;
                if (value.Type() == fw::varInteger) [[likely]]
                    return value.IntValue();
            }
        }
        return OtherInt(index);
    }
    double Float(int index) const;   // an Integer argument is widened
    std::string String(int index) const;
    bool Bool(int index) const;
    // Stores into a VAR argument.
    void SetVar(int index, const fw::Variant& value) const;

private:
    int32_t OtherInt(int index) const;

    const TArgs& args_;
};

class TFunc;

// A host function's handler as its descriptor keeps it: assigned like a
// TOnEvalEvent, and held in common with the calls that run it, so that a
// call keeps the handler alive while it runs even where the handler detaches
// or destroys its TFunc (which replaces the descriptor's handler) meanwhile,
// with one indirect call to the handler.
class TSharedOnEval {
public:
    TSharedOnEval() noexcept = default;
    TSharedOnEval(std::nullptr_t) noexcept {}
    TSharedOnEval(TOnEvalEvent handler)
        : shared_(handler ? std::make_shared<const TOnEvalEvent>(std::move(handler)) : nullptr) {}
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, TSharedOnEval> &&
                 !std::is_same_v<std::remove_cvref_t<F>, TOnEvalEvent> &&
                 std::is_constructible_v<TOnEvalEvent, F>)
    TSharedOnEval(F&& handler) : TSharedOnEval(TOnEvalEvent(std::forward<F>(handler))) {}

    explicit operator bool() const noexcept { return static_cast<bool>(shared_); }
    // Calls the handler, held while it runs, as a TOnEvalEvent is called;
    // std::bad_function_call where there is none.
    void operator()(fw::TComponent* sender, TArgList& args, fw::Variant& result) const {
        const std::shared_ptr<const TOnEvalEvent> handler = shared_;
        if (!handler) throw std::bad_function_call();
        (*handler)(sender, args, result);
    }
    // A reference that keeps the handler alive; null where there is none.
    std::shared_ptr<const TOnEvalEvent> Hold() const noexcept { return shared_; }

private:
    std::shared_ptr<const TOnEvalEvent> shared_;
};

// The descriptor a TFunc registers: its body calls the host's handler.
class TCompFunction final : public TFunction {
public:
    using TFunction::TFunction;

    void Evaluate(const TArgs& args, fw::Variant& result) override;
    // Evaluate's body, inline for an evaluator that knows the class, which
    // so calls the handler without a call of its own in between. Evaluate
    // stays out of line: seen inline, the compiler would test for it at the
    // virtual calls of every other function's body too.
    void RunHandler(const TArgs& args, fw::Variant& result) {
        const std::shared_ptr<const TOnEvalEvent> handler = OnEval.Hold();
        if (!handler) [[unlikely]]
            Unhandled();
        TArgList view(args);
        (*handler)(Func, view, result);
    }

    TSharedOnEval OnEval;            // none after construction
    fw::TComponent* Func = nullptr;  // the registering component, the handler's Sender

private:
    [[noreturn]] void Unhandled() const;
};

}  // namespace Script

SCRIPT_API_END
