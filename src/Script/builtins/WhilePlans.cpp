// The evaluators of WHILE (LoopPlans.h).

#include "Script/builtins/LoopPlans.h"

namespace Script {

using namespace plans;

TPlan TWhileFunc::Plan(const TFuncExpr& node) const { return SelectLoop<false>(node); }

void plans::TreeWhilePlan(TFuncExpr& node, Variant& result) { SelectTreeLoop<false>(node)(node, result); }

}  // namespace Script
