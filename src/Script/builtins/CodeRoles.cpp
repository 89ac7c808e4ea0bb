// Which call nodes the flat code takes: the code's table
// (code/Operations.h) names the operators, each built-in's descriptor the
// role its calls have (Builtins.h), and the node's chosen evaluator whether
// it keeps that role.

#include "Script/builtins/CodeRoles.h"

#include "Script/builtins/Builtins.h"
#include "Script/core/Evaluator.h"
#include "Script/core/Spine.h"

namespace Script::plans {

using code::TRole;

code::TRole CodeRole(TFuncExpr& node) {
    eval::ChooseOnly(node);
    const TFuncExpr::TPlan plan = TPlanAccess::Get(node);
    // A node that keeps the protocol has shapes its evaluators do not take.
    if (plan == &eval::ReferencePlan || plan == &eval::SpinePlan) return TRole::None;
    if (plan == &ForCodePlan) return TRole::For;
    const TFunction* f = node.Function.get();
    return f ? static_cast<TRole>(f->RoleTag()) : TRole::None;
}

void ForCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunFor(node, result, &CodeRole, &TreeForPlan); }
void WhileCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunLoop(node, result, &CodeRole, &TreeWhilePlan); }
void RepeatCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunLoop(node, result, &CodeRole, &TreeRepeatPlan); }

std::string CodeListing(TFuncExpr& root, const std::string& text) { return code::ListingOf(root, &CodeRole, text); }

}  // namespace Script::plans

namespace Script {

std::string FlatCodeListing(TFuncExpr& root, const std::string& text) { return plans::CodeListing(root, text); }

}  // namespace Script::plans
