#pragma once
// The built-ins' part in the flat code (code/): which call nodes the
// compiler may take as operators and statements, and FOR's evaluator that
// runs its statements as flat code.

#include <string>

#include "Script/code/Code.h"
#include "Script/core/Expr.h"

namespace Script::plans {

// The node's role, once it has chosen its evaluator: none where that is the
// reference protocol's or a spine's, or the function is no built-in the code
// knows.
code::TRole CodeRole(TFuncExpr& node);

// FOR over a variable with its statements as flat code.
void ForCodePlan(TFuncExpr& node, fw::Variant& result);
// The tree's own evaluator of the same FOR (ForPlans.cpp), which runs a loop
// whose flat code would compute nothing itself.
void TreeForPlan(TFuncExpr& node, fw::Variant& result);

// WHILE and REPEAT as flat code, and the tree's own evaluators of the same
// loops (WhilePlans.cpp, RepeatPlans.cpp).
void WhileCodePlan(TFuncExpr& node, fw::Variant& result);
void RepeatCodePlan(TFuncExpr& node, fw::Variant& result);
void TreeWhilePlan(TFuncExpr& node, fw::Variant& result);
void TreeRepeatPlan(TFuncExpr& node, fw::Variant& result);

// The flat code of every FOR in the tree below root (code::ListingOf), for
// the loops that chose it: those that chose their evaluator, or choose it
// now, while FlatCode() is on.
std::string CodeListing(TFuncExpr& root, const std::string& text);

}  // namespace Script::plans
