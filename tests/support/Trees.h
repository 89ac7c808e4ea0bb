#pragma once
// Building expression trees by hand, the way the parsers build them.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/core/Expr.h"
#include "Script/core/Function.h"

namespace testing_support {

using namespace Script;

inline std::unique_ptr<TExpr> Const(const fw::Variant& v, int32_t pos = -1) {
    return std::make_unique<TConstExpr>(v, pos);
}
inline std::unique_ptr<TExpr> Int(int32_t v, int32_t pos = -1) { return Const(fw::VarFromInt(v), pos); }
inline std::unique_ptr<TExpr> Str(const char* v, int32_t pos = -1) { return Const(fw::VarFromLStr(v), pos); }

inline void AddAll(TFuncExpr&) {}
template <typename First, typename... Rest>
void AddAll(TFuncExpr& node, First&& first, Rest&&... rest) {
    node.AddArg(std::forward<First>(first));
    AddAll(node, std::forward<Rest>(rest)...);
}

// A call of the script's library function of that name (null when the
// library lacks it, which the node refuses).
template <typename... Args>
std::unique_ptr<TFuncExpr> Call(TScript& script, const char* name, int32_t pos, Args&&... args) {
    TFuncs* library = script.Functions();
    auto node = std::make_unique<TFuncExpr>(library ? library->GetFunctionShared(name) : nullptr, pos);
    AddAll(*node, std::forward<Args>(args)...);
    return node;
}

// Nodes of the script's variable of that name, created on first use (null
// for a constant's name, which the node refuses).
inline std::unique_ptr<TVarExpr> Var(TScript& script, const char* name, int32_t pos = -1) {
    return std::make_unique<TVarExpr>(script.GetVariable(name), pos);
}

inline std::unique_ptr<TArrayExpr> Elem(TScript& script, const char* name, std::unique_ptr<TExpr> index,
                                        int32_t pos = -1) {
    return std::make_unique<TArrayExpr>(script.GetVariable(name), std::move(index), pos);
}

// A descriptor whose body is a lambda, for testing the call protocol.
class TLambdaFunction final : public TFunction {
public:
    using Body = std::function<void(const TArgs&, fw::Variant&)>;
    TLambdaFunction(const std::string& name, TArgType result, std::initializer_list<TArgType> params, Body body)
        : TFunction(name, result, params), body_(std::move(body)) {}
    void Evaluate(const TArgs& args, fw::Variant& result) override { body_(args, result); }

private:
    Body body_;
};

inline std::shared_ptr<TLambdaFunction> AddLambda(TFuncs& library, const std::string& name, TArgType result,
                                                  std::initializer_list<TArgType> params,
                                                  TLambdaFunction::Body body = {}) {
    if (!body) body = [](const TArgs&, fw::Variant&) {};
    auto f = std::make_shared<TLambdaFunction>(name, result, params, std::move(body));
    library.AddFunction(f);
    return f;
}

// A script component attached to a fresh library.
struct Fixture {
    TFuncs library;
    TScript script;
    Fixture() { script.SetFunctions(&library); }

    template <typename Node>
    fw::Variant Run(const std::unique_ptr<Node>& tree) {
        fw::Variant result;
        tree->Eval(result);
        return result;
    }
};

}  // namespace testing_support
