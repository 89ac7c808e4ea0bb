// Which built-ins the flat code takes, by their classes: the code's table
// (code/Operations.h) names the operators, this file the functions that
// have them.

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
    if (dynamic_cast<const TAddFunc*>(f)) return TRole::ADD;
    if (dynamic_cast<const TSubFunc*>(f)) return TRole::SUB;
    if (dynamic_cast<const TMulFunc*>(f)) return TRole::MUL;
    if (dynamic_cast<const TDivFunc*>(f)) return TRole::DIV;
    if (dynamic_cast<const TModFunc*>(f)) return TRole::MOD;
    if (dynamic_cast<const TLessFunc*>(f)) return TRole::LT;
    if (dynamic_cast<const TLessEqualFunc*>(f)) return TRole::LE;
    if (dynamic_cast<const TGreaterFunc*>(f)) return TRole::GT;
    if (dynamic_cast<const TGreaterEqualFunc*>(f)) return TRole::GE;
    if (dynamic_cast<const TEqualFunc*>(f)) return TRole::EQ;
    if (dynamic_cast<const TUnEqualFunc*>(f)) return TRole::NE;
    if (dynamic_cast<const TSetFunc*>(f)) return TRole::Set;
    if (dynamic_cast<const TBeginFunc*>(f)) return TRole::Begin;
    if (dynamic_cast<const TIfFunc*>(f)) return TRole::If;
    if (dynamic_cast<const TIfElseFunc*>(f)) return TRole::IfElse;
    return TRole::None;
}

void ForCodePlan(TFuncExpr& node, fw::Variant& result) { code::RunFor(node, result, &CodeRole, &TreeForPlan); }

std::string CodeListing(TFuncExpr& root, const std::string& text) { return code::ListingOf(root, &CodeRole, text); }

}  // namespace Script::plans

namespace Script {

std::string FlatCodeListing(TFuncExpr& root, const std::string& text) { return plans::CodeListing(root, text); }

}  // namespace Script::plans
