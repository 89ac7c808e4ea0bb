// The evaluators of REPEAT (LoopPlans.h).

#include "Script/builtins/LoopPlans.h"

namespace Script {

using namespace plans;

TPlan TRepeatFunc::Plan(const TFuncExpr& node) const { return SelectLoop<true>(node); }

void plans::TreeRepeatPlan(TFuncExpr& node, Variant& result) { SelectTreeLoop<true>(node)(node, result); }

}  // namespace Script
