// The evaluators of IF with ELSE (IfPlans.h).

#include "Script/builtins/IfPlans.h"

namespace Script {

using namespace plans;

TPlan TIfElseFunc::Plan(const TFuncExpr& node) const { return SelectIf<true>(node); }

}  // namespace Script
