#pragma once
// A compact text of a tree's shape: calls as NAME(args), variables by name,
// elements as NAME[index], constants by value ('text' for strings).

#include <string>

#include "Script/core/Expr.h"
#include "Script/framework/Variant.h"

namespace testing_support {

inline std::string Shape(const Script::TExpr* node) {
    using Script::TExprKind;
    if (!node) return "<null>";
    switch (node->Kind()) {
        case TExprKind::Const: {
            const auto& v = static_cast<const Script::TConstExpr*>(node)->Value;
            if (v.Type() == fw::varString) return "'" + v.StringValue() + "'";
            return fw::VarToStr(v);
        }
        case TExprKind::Var: return node->Name();
        case TExprKind::Array:
            return node->Name() + "[" + Shape(static_cast<const Script::TArrayExpr*>(node)->Index.get()) + "]";
        case TExprKind::Func: {
            auto* call = static_cast<const Script::TFuncExpr*>(node);
            std::string text = call->Name() + "(";
            for (size_t i = 0; i < call->Args.size(); ++i) {
                if (i) text += ",";
                text += Shape(call->Args[i].get());
            }
            return text + ")";
        }
        default: return "?";
    }
}

}  // namespace testing_support
