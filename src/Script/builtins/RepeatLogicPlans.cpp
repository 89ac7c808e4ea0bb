// The evaluators of REPEAT on AND and OR (LoopPlans.h).

#include "Script/builtins/LoopPlans.h"

namespace Script::plans {

TPlan SelectRepeatOnLogic(const TExpr* condition) noexcept { return ForLogic<TLoopOn<true>::template Plan>(condition); }

}  // namespace Script::plans
