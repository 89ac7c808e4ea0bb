#include "Script/components/DesignAids.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Script/core/Expr.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Memo.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/TreeView.h"
#include "Script/framework/Variant.h"

namespace Script {
namespace {

// Showing the tree runs nothing: an element whose index would have to be
// evaluated to know its type shows the type as unknown. Every other node
// answers its type query without running code.
std::string TypeText(TExpr& expr) {
    TArgType type;
    if (expr.Kind() == TExprKind::Array) {
        std::optional<TArgType> known = static_cast<TArrayExpr&>(expr).KnownResType();
        if (!known) return " unknown";
        type = *known;
    } else {
        type = expr.GetResType();
    }
    return fw::AnsiLowerCase(" " + AT2STR(type));
}

// The framework has no text for an array; a constant folded from an array
// preset shows its bounds instead, so that showing the tree never fails.
std::string ValueText(const fw::Variant& value) {
    if (value.IsArray())
        return "array[" + std::to_string(fw::VarArrayLowBound(value, 1)) + ".." +
               std::to_string(fw::VarArrayHighBound(value, 1)) + "]";
    try {
        return fw::VarToStr(value);
    } catch (const fw::Exception&) {
        return "(" + fw::VarTypeName(value.Type()) + ")";
    }
}

std::string NodeText(TExpr& expr) {
    switch (expr.Kind()) {
        case TExprKind::Var:
        case TExprKind::Array: return "var " + expr.Name() + " : " + TypeText(expr);
        case TExprKind::Const:
            return "const " + ValueText(static_cast<TConstExpr&>(expr).Value) + " : " + TypeText(expr);
        case TExprKind::Func: return "func " + expr.Name() + " : " + TypeText(expr);
        case TExprKind::Other: break;
    }
    return std::string();
}

}  // namespace

void FillTree(TFuncExpr& root, fw::TTreeView& treeView) {
    fw::TTreeNodes& items = treeView.Items();
    items.Clear();
    // Depth first with an explicit stack; arguments are pushed in reverse so
    // that each one is added after its elder siblings.
    std::vector<std::pair<TExpr*, fw::TTreeNode*>> pending{{&root, nullptr}};
    while (!pending.empty()) {
        auto [expr, parent] = pending.back();
        pending.pop_back();
        fw::TTreeNode* node = items.AddChildObject(parent, NodeText(*expr), expr);
        if (expr->Kind() != TExprKind::Func) continue;
        auto& args = static_cast<TFuncExpr*>(expr)->Args;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            if (*it) pending.emplace_back(it->get(), node);
    }
    treeView.FullExpand();
}

}  // namespace Script
