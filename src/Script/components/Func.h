#pragma once
// TFunc: adds one host function to a library. The host gives its signature
// as a declaration string and computes it in an OnEval handler:
//
//   TFunc twice(&form);
//   twice.SetDeclaration("Twice(INTEGER): INTEGER");
//   twice.SetEvalEvent([](fw::TComponent*, TArgList& args, fw::Variant& result) {
//       result = fw::VarFromInt(2 * args.Int(0));
//   });
//   twice.SetFuncs(&library);
//
// The declaration's grammar: parser/DeclarationParser.h.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Script/core/Function.h"
#include "Script/framework/Component.h"
#include "Script/parser/DeclarationParser.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncs;

class TFunc : public fw::TComponent {
public:
    explicit TFunc(fw::TComponent* owner = nullptr);
    ~TFunc() override;

    const char* ClassName() const override { return "TFunc"; }
    std::vector<fw::TPropInfo> PublishedProperties() override;

    // Published properties.
    const std::string& Declaration() const noexcept { return declaration_; }
    void SetDeclaration(const std::string& value);
    TFuncs* Funcs() const noexcept { return funcs_; }
    void SetFuncs(TFuncs* value);
    const TOnEvalEvent& OnEval() const noexcept { return onEval_; }
    // Sets the handler, or none with nullptr. Takes a TOnEvalEvent or any
    // callable with the handler's signature, or without the sender (args,
    // result), or without the result too (args) for a function that returns
    // nothing. A registered function calls the new handler from its next
    // call on, also in trees compiled earlier.
    template <typename F>
    void SetEvalEvent(F&& handler) {
        using H = std::decay_t<F>;
        if constexpr (std::is_same_v<H, std::nullptr_t>) {
            AssignOnEval(nullptr);
        } else if constexpr (std::is_invocable_v<H&, fw::TComponent*, TArgList&, fw::Variant&>) {
            AssignOnEval(TOnEvalEvent(std::forward<F>(handler)));
        } else if constexpr (std::is_invocable_v<H&, TArgList&, fw::Variant&>) {
            AssignOnEval([h = H(std::forward<F>(handler))](fw::TComponent*, TArgList& args,
                                                           fw::Variant& result) mutable { h(args, result); });
        } else if constexpr (std::is_invocable_v<H&, TArgList&>) {
            AssignOnEval([h = H(std::forward<F>(handler))](fw::TComponent*, TArgList& args, fw::Variant&) mutable {
                h(args);
            });
        } else {
            static_assert(std::is_invocable_v<H&, TArgList&>,
                          "an OnEval handler takes (sender, args, result), (args, result) or (args)");
        }
    }
    // The same as SetEvalEvent, under the event's own name.
    template <typename F>
    void SetOnEval(F&& handler) {
        SetEvalEvent(std::forward<F>(handler));
    }
    // The name under which the form writer stores the handler. While a form
    // is read, OnEval = <name> binds the handler of that name from the
    // form's handler table (fw::THandlerTable) and sets this name too;
    // SetEvalEvent alone leaves the name as it is.
    const std::string& OnEvalName() const noexcept { return onEvalName_; }
    void SetOnEvalName(std::string name) { onEvalName_ = std::move(name); }

    // What the declaration parsed to.
    const std::string& FunctionName() const noexcept { return parsed_.Name; }
    const std::vector<TArgType>& ParamFlags() const noexcept { return parsed_.Params; }
    TArgType ResultFlags() const noexcept { return parsed_.Result; }
    // The descriptor registered in the library, or null.
    const std::shared_ptr<TCompFunction>& Registered() const noexcept { return registered_; }

protected:
    void Notification(fw::TComponent* component, fw::TOperation operation) override;

private:
    void AssignOnEval(TOnEvalEvent value);
    // Takes the registered descriptor out of the library; never fails, as
    // the destructor calls it.
    void Detach() noexcept;
    // Back to the state of a new component: no declaration, nothing parsed.
    void ClearDeclaration() noexcept;

    std::string declaration_;
    TDeclaration parsed_;
    TFuncs* funcs_ = nullptr;
    TOnEvalEvent onEval_;
    std::string onEvalName_;
    std::shared_ptr<TCompFunction> registered_;
};

// Binds a member function as an OnEval handler:
//   func.SetOnEval(MemberHandler(&host, &Host::Twice));
template <typename C>
TOnEvalEvent MemberHandler(C* object, void (C::*method)(fw::TComponent*, TArgList&, fw::Variant&)) {
    return [object, method](fw::TComponent* sender, TArgList& args, fw::Variant& result) {
        (object->*method)(sender, args, result);
    };
}

}  // namespace Script

SCRIPT_API_END
