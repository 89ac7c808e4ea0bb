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
    // Room first, then the index (which changes nothing when it cannot
    // grow), then the list, which has its room: a library never holds a
    // descriptor its index lacks.
    if (functions_.size() == functions_.capacity()) functions_.reserve(std::max<size_t>(64, 2 * functions_.size()));
    index_.TryEmplace(function->Name, functions_.size());
    functions_.push_back(std::move(function));
}

void TFuncs::AddFunction(std::shared_ptr<TFunction> function) {
    if (!function) return;
    if (GetFunction(function->Name))
        throw fw::Exception(FmtLoadStr(msgFunctionAlreadyExists, {function->Name}));
    Append(std::move(function));
}

void TFuncs::DeleteFunction(const TFunction* function) noexcept {
    auto it = std::find_if(functions_.begin(), functions_.end(),
                           [&](const auto& f) { return f.get() == function; });
    if (it == functions_.end()) return;
    // Names are distinct (AddFunction refuses a second), so the entry goes
    // and the later positions move down by one; the index views the
    // descriptor's name, so it goes before the descriptor may.
    const size_t at = static_cast<size_t>(it - functions_.begin());
    index_.Erase((*it)->Name);
    index_.ForEachValue([at](size_t& position) {
        if (position > at) --position;
    });
    functions_.erase(it);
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
