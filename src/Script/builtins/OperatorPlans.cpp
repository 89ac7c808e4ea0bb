// The evaluators of the operators and library functions: each operator call
// takes the evaluator made for its operands' shapes.

#include "Script/builtins/Plans.h"

namespace Script {

using namespace plans;
using TPlan = TFuncExpr::TPlan;

// The answer depends on the operands' shapes: for X > 5 SelectBinary picks the instance for a
// variable and a constant, while an array element counts as Other and is told apart at run time.
// Null comes back where the signature, the count of two arguments or a settled check does not fit,
// and the node then keeps the call protocol.
TPlan TGreaterFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::GT>>(node); }
TPlan TLessFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::LT>>(node); }
TPlan TEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::EQ>>(node); }
TPlan TUnEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::NE>>(node); }
TPlan TGreaterEqualFunc::Plan(const TFuncExpr& node) const {
    return SelectBinary<TRowOp<code::TRole::GE>>(node);
}
TPlan TLessEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::LE>>(node); }
// One operand, so only argument 0 is checked and only its shape chooses the instance.
TPlan TNotFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TRowOp<code::TRole::NOT>>(node); }
// AND and OR are chosen like arithmetic: both operands are taken before the operator is applied,
// so a call on the right runs even when the left is False.
TPlan TAndFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::AND>>(node); }
TPlan TOrFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::OR>>(node); }
TPlan TXorFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::XOR>>(node); }
TPlan TNegFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TRowOp<code::TRole::NEG>>(node); }
// Enclosing evaluators compare a node's chosen plan with the address of TBinaryPlan's Run for the
// same Op and shapes before they evaluate it in place. Returning a wrapper here would keep the
// results but send those calls through EvalCall.
TPlan TAddFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::ADD>>(node); }
TPlan TSubFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::SUB>>(node); }
TPlan TMulFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::MUL>>(node); }
TPlan TDivideFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::DIVIDE>>(node); }
TPlan TDivFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::DIV>>(node); }
TPlan TModFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TRowOp<code::TRole::MOD>>(node); }
// Null is a regular answer: the call stays with the general protocol.
TPlan TIncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDecFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TRoundFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTruncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFracFunc::Plan(const TFuncExpr&) const { return nullptr; }
// Only a String is measured on the fast path; an array, which the parameter also accepts, goes to
// the body.
TPlan TLengthFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TLengthOp>(node); }
TPlan TInsertFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDeleteFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyFunc::Plan(const TFuncExpr&) const { return nullptr; }
// TPosOp's fast path declines every pair, so the unguarded route never completes and each call
// ends in RunBody.
TPlan TPosFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TPosOp>(node); }
TPlan TStrToIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntToStrFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TNowFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatDateTimeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyrightFunc::Plan(const TFuncExpr&) const { return nullptr; }

}  // namespace Script
