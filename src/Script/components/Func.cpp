#include "Script/components/Func.h"

#include "Script/components/Funcs.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/FormStream.h"
#include "Script/framework/Properties.h"
#include "Script/parser/ParserSupport.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

TFunc::TFunc(fw::TComponent* owner) : fw::TComponent(owner) {}

TFunc::~TFunc() {
    Destroying();
    Detach();
}

std::vector<fw::TPropInfo> TFunc::PublishedProperties() {
    std::vector<fw::TPropInfo> props;
    fw::TPropInfo declaration{"Declaration", fw::TPropType::String};
    declaration.Get = [this] { return declaration_; };
    // A form holds whatever the component held: no declaration yet (a new
    // TFunc, which SetDeclaration could not give again), or one that does
    // not parse, kept as text as SetDeclaration keeps it.
    declaration.Set = [this](const std::string& v) {
        ClearDeclaration();
        if (v.empty()) return;
        try {
            SetDeclaration(v);
        } catch (const ESyntaxError&) {
        }
    };
    props.push_back(std::move(declaration));
    fw::TPropInfo funcs{"Funcs", fw::TPropType::Component};
    funcs.GetComponent = [this]() -> fw::TComponent* { return funcs_; };
    funcs.SetComponent = [this](fw::TComponent* c) {
        auto* library = dynamic_cast<TFuncs*>(c);
        if (c && !library)
            throw fw::Exception(FmtLoadStr(msgNotAFuncs, {std::string(c->ClassName())}));
        SetFuncs(library);
    };
    props.push_back(std::move(funcs));
    fw::TPropInfo onEval{"OnEval", fw::TPropType::Event};
    onEval.Get = [this] { return onEvalName_; };
    onEval.Set = [this](const std::string& name) {
        if (name.empty()) {
            SetEvalEvent(nullptr);
        } else {
            SetEvalEvent(fw::BindHandler<TOnEvalEvent>(name));
        }
        onEvalName_ = name;
    };
    props.push_back(std::move(onEval));
    return props;
}

void TFunc::ClearDeclaration() noexcept {
    declaration_.clear();
    parsed_ = TDeclaration();
}

void TFunc::SetDeclaration(const std::string& value) {
    if (value.empty()) throw fw::Exception(FmtLoadStr(msgInvalidDeclaration, {value}));
    declaration_ = value;
    parsed_.Params.clear();
    TTokenList tokens;
    Tokenize(declaration_, tokens);
    ReadProcedure(tokens, parsed_);
}

void TFunc::SetFuncs(TFuncs* value) {
    // A library that is being destroyed may already have sent its free
    // notifications and would leave us a dangling reference; attaching to it
    // (from code its destruction runs, where raising would end the program)
    // detaches instead.
    if (value && (value->ComponentState() & fw::csDestroying)) value = nullptr;
    if (!value) {
        Detach();
        if (funcs_) RemoveFreeNotification(funcs_);
        funcs_ = nullptr;
        return;
    }
    // All or nothing: what can fail comes before anything changes, and a
    // registration that fails is taken back, so that a failure leaves the
    // function where it was and the library without the new descriptor.
    std::shared_ptr<TCompFunction> function;
    if (!IsDesigning()) {
        function = std::make_shared<TCompFunction>(parsed_.Name, parsed_.Result, std::vector<TArgType>(parsed_.Params));
        function->Func = this;
        function->OnEval = onEval_;
    }
    const bool listed = value == funcs_;
    value->FreeNotification(this);
    if (function) {
        try {
            value->AddFunction(function);
        } catch (...) {
            if (!listed) value->RemoveFreeNotification(this);
            throw;
        }
        Detach();
        registered_ = std::move(function);
    }
    if (funcs_ && !listed) RemoveFreeNotification(funcs_);
    funcs_ = value;
}

void TFunc::Detach() noexcept {
    if (!registered_) return;
    const std::shared_ptr<TCompFunction> function = std::move(registered_);
    registered_.reset();
    if (funcs_) funcs_->DeleteFunction(function.get());
    function->OnEval = nullptr;
    function->Func = nullptr;
}

void TFunc::AssignOnEval(TOnEvalEvent value) {
    if (registered_) registered_->OnEval = value;
    onEval_ = std::move(value);
}

void TFunc::Notification(fw::TComponent* component, fw::TOperation operation) {
    fw::TComponent::Notification(component, operation);
    if (operation == fw::TOperation::opRemove && component == funcs_) funcs_ = nullptr;
}

}  // namespace Script
