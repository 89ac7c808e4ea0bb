#include "Script/components/Funcs.h"

#include <algorithm>

#include "Script/builtins/Builtins.h"
#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"

namespace Script {

namespace {

// The kinds of one parameter or result: its word, or the words of its kinds.
std::string KindsText(TArgType kinds) {
    const std::string_view word = TypeWordOf(kinds);
    if (!word.empty()) return std::string(word);
    std::string text;
    for (TArgType kind : {atBoolean, atInteger, atFloat, atString, atArray, atVoid}) {
        if (!(kinds & kind)) continue;
        if (!text.empty()) text += '/';
        text += TypeWordOf(kind);
    }
    return text;
}

std::string ParamText(TArgType flags) {
    std::string text = flags & atVar ? "VAR " : flags & atFunc ? "FUNC " : "";
    text += KindsText(flags & atAll);
    if (flags & atOpen) text += " OPEN";
    return text;
}

}  // namespace

std::string DeclarationOf(const TFunction& function) {
    std::string text = function.Name + "(";
    // One VOID parameter is how a list without parameters is held.
    if (!(function.Params.size() == 1 && function.Params[0] == atVoid)) {
        for (size_t i = 0; i < function.Params.size(); ++i) {
            if (i) text += ", ";
            text += ParamText(function.Params[i]);
        }
    }
    text += ')';
    if (function.ResType != atVoid) text += ": " + ParamText(function.ResType);
    return text;
}

TFuncs::TFuncs(fw::TComponent* owner) : fw::TComponent(owner) {
    // The built-ins are distinct by construction and skip the duplicate check.
    for (auto& function : CreateBuiltins()) Append(std::move(function));
}

TFuncs::~TFuncs() { Destroying(); }

void TFuncs::Append(std::shared_ptr<TFunction> function) {
    functions_.push_back(std::move(function));
    index_.TryEmplace(functions_.back()->Name, functions_.size() - 1);
}

void TFuncs::Reindex() {
    index_.Clear();
    for (size_t i = 0; i < functions_.size(); ++i) index_.TryEmplace(functions_[i]->Name, i);
}

void TFuncs::AddFunction(std::shared_ptr<TFunction> function) {
    if (!function) return;
    if (GetFunction(function->Name))
        throw fw::Exception(FmtLoadStr(msgFunctionAlreadyExists, {function->Name}));
    Append(std::move(function));
}

void TFuncs::DeleteFunction(const TFunction* function) {
    auto it = std::find_if(functions_.begin(), functions_.end(),
                           [&](const auto& f) { return f.get() == function; });
    if (it == functions_.end()) return;
    // The index holds views of descriptor names: drop it before the
    // descriptor may go.
    index_.Clear();
    functions_.erase(it);
    Reindex();
}

TFunction* TFuncs::GetFunction(std::string_view name) const {
    const size_t* at = index_.Find(name);
    return at ? functions_[*at].get() : nullptr;
}

std::shared_ptr<TFunction> TFuncs::GetFunctionShared(std::string_view name) const {
    const size_t* at = index_.Find(name);
    return at ? functions_[*at] : nullptr;
}

}  // namespace Script
