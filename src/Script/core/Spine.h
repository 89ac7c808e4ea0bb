#pragma once
// Long chains of operators, such as a sum of many terms, make trees whose
// left spine is as long as the chain. Evaluating such a spine by recursion
// would take stack in proportion to the chain, so the call nodes along a tall
// left spine evaluate it from the bottom up in a loop instead. Only the
// nesting of brackets, blocks and calls then takes stack.
//
// Internal to the library.

#include <cstdint>

#include "Script/core/Expr.h"

namespace Script::eval {

// A call node whose first argument is a call node at least this tall
// evaluates its left spine in a loop; below this height recursion is cheap.
constexpr uint32_t kTallSpine = 48;

// Whether the node evaluates its left spine in a loop: its first argument is
// a tall call node whose value the call protocol takes first, by value, with
// a kind check the tree settles (so taking it early changes nothing).
bool EvaluatesSpine(const TFuncExpr& node) noexcept;

// The evaluator of such nodes: the call node at the bottom of the spine by
// its own evaluator, then each node above it by the call protocol, handed the
// value below. Positions, messages, steps and pumps are the protocol's.
void SpinePlan(TFuncExpr& node, fw::Variant& result);

}  // namespace Script::eval
