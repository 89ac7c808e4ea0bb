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
    const TFunction* f = node.Function.get();
    if (plan == &eval::SpinePlan || !f) return TRole::None;
    // The code runs the bodies of the built-ins that have no effect but a
    // Boolean or a number on values, making the protocol's checks itself,
    // whatever evaluator their nodes have.
    const auto role = static_cast<TRole>(f->RoleTag());
    constexpr TArgType kInline = atBoolean | atInteger | atFloat;
    if (role == TRole::None && f->IsBuiltin() && f->IsEffectFree() && f->ResType != 0 && (f->ResType & ~kInline) == 0)
        return TRole::Body;
    // A node that keeps the protocol has shapes its evaluators do not take.
    if (plan == &eval::ReferencePlan) return TRole::None;
    if (plan == &ForCodePlan) return TRole::For;
    return role;
}

void ForCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunFor(node, result, &CodeRole, &TreeForPlan); }
void WhileCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunLoop(node, result, &CodeRole, &TreeWhilePlan); }
void RepeatCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunLoop(node, result, &CodeRole, &TreeRepeatPlan); }

std::string CodeListing(TFuncExpr& root, const std::string& text) { return code::ListingOf(root, &CodeRole, text); }

}  // namespace Script::plans

namespace Script {

std::string FlatCodeListing(TFuncExpr& root, const std::string& text) { return plans::CodeListing(root, text); }

}  // namespace Script::plans
