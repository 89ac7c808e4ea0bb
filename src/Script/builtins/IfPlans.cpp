// The evaluators of IF without ELSE (IfPlans.h).

#include "Script/builtins/IfPlans.h"

namespace Script {

using namespace plans;

TPlan TIfFunc::Plan(const TFuncExpr& node) const { return SelectIf<false>(node); }

}  // namespace Script
