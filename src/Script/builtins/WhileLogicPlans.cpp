// The evaluators of WHILE on AND and OR (LoopPlans.h).

#include "Script/builtins/LoopPlans.h"

namespace Script::plans {

TPlan SelectWhileOnLogic(const TExpr* condition) noexcept { return ForLogic<TLoopOn<false>::template Plan>(condition); }

}  // namespace Script::plans
