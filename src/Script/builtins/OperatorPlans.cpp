// The evaluators of the operators and library functions: each operator call
// takes the evaluator made for its operands' shapes.

#include "Script/builtins/Plans.h"

namespace Script {

using namespace plans;
using TPlan = TFuncExpr::TPlan;

TPlan TGreaterFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TGreater>>(node); }
TPlan TLessFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TLess>>(node); }
TPlan TEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TEqual>>(node); }
TPlan TUnEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TUnEqual>>(node); }
TPlan TGreaterEqualFunc::Plan(const TFuncExpr& node) const {
    return SelectBinary<TCompareOp<TGreaterEqual>>(node);
}
TPlan TLessEqualFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TCompareOp<TLessEqual>>(node); }
TPlan TNotFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TNotOp>(node); }
TPlan TAndFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TAndOp>(node); }
TPlan TOrFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TOrOp>(node); }
TPlan TXorFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TXorOp>(node); }
TPlan TNegFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TNegOp>(node); }
TPlan TAddFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TAddOp>(node); }
TPlan TSubFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TSubOp>(node); }
TPlan TMulFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TMulOp>(node); }
TPlan TDivideFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TDivideOp>(node); }
TPlan TDivFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TDivOp>(node); }
TPlan TModFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TModOp>(node); }
TPlan TIncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDecFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TRoundFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TTruncFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFracFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TLengthFunc::Plan(const TFuncExpr& node) const { return SelectUnary<TLengthOp>(node); }
TPlan TInsertFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TDeleteFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TPosFunc::Plan(const TFuncExpr& node) const { return SelectBinary<TPosOp>(node); }
TPlan TStrToIntFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TIntToStrFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TNowFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TFormatDateTimeFunc::Plan(const TFuncExpr&) const { return nullptr; }
TPlan TCopyrightFunc::Plan(const TFuncExpr&) const { return nullptr; }

}  // namespace Script
