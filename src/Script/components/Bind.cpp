#include "Script/components/Bind.h"

#include "Script/components/Funcs.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

const std::string& TBinding::Declaration() const noexcept {
    static const std::string kNone;
    return func_ ? func_->Declaration() : kNone;
}

namespace detail {

TBinding MakeBinding(TFuncs& library, std::string_view name, const std::string& declaration,
                     TOnEvalEvent handler) {
    // A script calls a function by one identifier; a keyword, a blank or a
    // sign in the name would make the declaration mean something else.
    if (!IsName(name))
        throw fw::Exception(FmtLoadStr(msgBindNotCallable, {name}));
    auto func = std::make_unique<TFunc>();
    func->SetDeclaration(declaration);
    func->SetOnEval(std::move(handler));
    func->SetFuncs(&library);
    return TBinding(std::move(func));
}

}  // namespace detail

}  // namespace Script
