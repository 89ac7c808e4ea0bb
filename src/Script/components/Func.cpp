#include "Script/components/Func.h"

#include "Script/components/Funcs.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/FormStream.h"
#include "Script/framework/Properties.h"
#include "Script/parser/ParserSupport.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

namespace {

struct TTypeWord {
    const char* Word;
    TArgType Flags;
};

// Tested in this order; the first that matches is taken.
constexpr TTypeWord kTypeWords[] = {
    {"INTEGER", atInteger}, {"FLOAT", atFloat}, {"STRING", atString},
    {"BOOLEAN", atBoolean}, {"ARRAY", atArray}, {"MULT", atMult},
    {"ADD", atAdd},         {"ALL", atAll},     {"VOID", atVoid},
};

// The descriptor gets its own shared copy of the handler and calls through
// a local reference to it: a handler may detach or destroy its TFunc (which
// replaces the descriptor's OnEval) while it runs, and must not pull its own
// callable out from under itself.
TOnEvalEvent Trampoline(const TOnEvalEvent& handler) {
    if (!handler) return nullptr;
    auto shared = std::make_shared<const TOnEvalEvent>(handler);
    return [shared](fw::TComponent* sender, TArgList& args, fw::Variant& result) {
        const auto keep = shared;
        (*keep)(sender, args, result);
    };
}

}  // namespace

std::string_view TypeWordOf(TArgType kinds) noexcept {
    for (const TTypeWord& t : kTypeWords)
        if (t.Flags == kinds) return t.Word;
    return {};
}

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
    name_.clear();
    params_.clear();
    result_ = atVoid;
}

void TFunc::SetDeclaration(const std::string& value) {
    if (value.empty()) throw fw::Exception(FmtLoadStr(msgInvalidDeclaration, {value}));
    declaration_ = value;
    params_.clear();
    TTokenList tokens;
    Tokenize(declaration_, tokens);
    ReadProcedure(tokens);
}

// ReadParamParam: [ VAR | FUNC ]
TArgType TFunc::ReadParamParam(TTokenList& tokens) {
    if (TestDelete(tokens, ttBEZ, "VAR")) return atVar;
    if (TestDelete(tokens, ttBEZ, "FUNC")) return atFunc;
    return 0;
}

// ReadParam: [ VAR | FUNC ] type [ OPEN ]
TArgType TFunc::ReadParam(TTokenList& tokens) {
    TArgType flags = ReadParamParam(tokens);
    bool typed = false;
    for (const TTypeWord& t : kTypeWords) {
        if (TestDelete(tokens, ttBEZ, t.Word)) {
            flags |= t.Flags;
            typed = true;
            break;
        }
    }
    if (!typed) ScanError(LoadStr(cpeTypeExpected));
    if (TestDelete(tokens, ttBEZ, "OPEN")) flags |= atOpen;
    return flags;
}

// ReadProcedure: name "(" ( ")" | param { "," param } ")" ) [ ":" param ]
void TFunc::ReadProcedure(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeNameExpected));
    name_ = tokens.First().Text;
    tokens.Delete0();
    Expect(tokens, "(", cpeBrackLeftExpected);
    if (TestDelete(tokens, ttNone, ")")) {
        params_.push_back(atVoid);
    } else {
        params_.push_back(ReadParam(tokens));
        while (TestDelete(tokens, ttNone, ",")) params_.push_back(ReadParam(tokens));
        Expect(tokens, ")", cpeBrackRightExpected);
    }
    if (TestDelete(tokens, ttNone, ":"))
        result_ = ReadParam(tokens);
    else
        result_ = atVoid;
}

void TFunc::SetFuncs(TFuncs* value) {
    // A library that is being destroyed may already have sent its free
    // notifications and would leave us a dangling reference; attaching to it
    // (from code its destruction runs, where raising would end the program)
    // detaches instead.
    if (value && (value->ComponentState() & fw::csDestroying)) value = nullptr;
    if (value) {
        if (!IsDesigning()) {
            auto function = std::make_shared<TCompFunction>(name_, result_, std::vector<TArgType>(params_));
            function->Func = this;
            function->OnEval = Trampoline(onEval_);
            value->AddFunction(function);
            Detach();
            registered_ = std::move(function);
        }
        value->FreeNotification(this);
    } else {
        Detach();
    }
    if (funcs_ && funcs_ != value) RemoveFreeNotification(funcs_);
    funcs_ = value;
}

void TFunc::Detach() {
    if (!registered_) return;
    const std::shared_ptr<TCompFunction> function = std::move(registered_);
    registered_.reset();
    if (funcs_) funcs_->DeleteFunction(function.get());
    function->OnEval = nullptr;
    function->Func = nullptr;
}

void TFunc::SetEvalEvent(TOnEvalEvent value) {
    if (registered_) registered_->OnEval = Trampoline(value);
    onEval_ = std::move(value);
}

void TFunc::Notification(fw::TComponent* component, fw::TOperation operation) {
    fw::TComponent::Notification(component, operation);
    if (operation == fw::TOperation::opRemove && component == funcs_) funcs_ = nullptr;
}

}  // namespace Script
