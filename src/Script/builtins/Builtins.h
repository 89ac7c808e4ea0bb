#pragma once
// The built-in functions every new library holds, and their classes.

#include <memory>
#include <vector>

#include "Script/code/Role.h"
#include "Script/core/Function.h"
#include "Script/Export.h"

namespace Script {

// How many built-ins a new library holds: the one home of that number.
// Coupled with the list in CreateBuiltins (builtins/BuiltinTable.cpp).
constexpr int kBuiltinCount = 45;

// The kBuiltinCount built-in descriptors in registration order.
std::vector<std::shared_ptr<TFunction>> CreateBuiltins();

// Every built-in is a TFunction that overrides Evaluate, its body, and Plan,
// which picks the evaluator for a call of it (OperatorPlans.cpp, SetPlans.cpp,
// IfPlans.cpp, LoopPlans.cpp and ForPlans.cpp, beside this header).
// CodeRole is what its calls can be to the flat code (code/Role.h).
#define SCRIPT_DECLARE_BUILTIN_AS(Class, NoEffect, CodeRole)                             \
    class SCRIPT_API Class final : public TFunction {                                    \
    public:                                                                              \
        Class(const std::string& name, TArgType result, std::initializer_list<TArgType> params) \
            : TFunction(name, result, params) {                                          \
            ValueArgs = true;                                                            \
            EffectFree = NoEffect;                                                       \
            Builtin = true;                                                              \
            Tag = static_cast<uint8_t>(code::TRole::CodeRole);                           \
        }                                                                                \
        void Evaluate(const TArgs& args, fw::Variant& result) override;                  \
        TFuncExpr::TPlan Plan(const TFuncExpr& node) const override;                      \
    }
// A built-in that stores, runs statements or shows a message, and one that
// has no effect but its result (TFunction::IsEffectFree); the statements
// and operators that the flat code compiles.
#define SCRIPT_DECLARE_BUILTIN(Class) SCRIPT_DECLARE_BUILTIN_AS(Class, false, None)
#define SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(Class) SCRIPT_DECLARE_BUILTIN_AS(Class, true, None)
#define SCRIPT_DECLARE_CODE_STATEMENT(Class, CodeRole) SCRIPT_DECLARE_BUILTIN_AS(Class, false, CodeRole)
#define SCRIPT_DECLARE_CODE_OPERATOR(Class, CodeRole) SCRIPT_DECLARE_BUILTIN_AS(Class, true, CodeRole)

// Statements.
SCRIPT_DECLARE_CODE_STATEMENT(TBeginFunc, Begin);
SCRIPT_DECLARE_CODE_STATEMENT(TSetFunc, Set);
SCRIPT_DECLARE_BUILTIN(TArrayFunc);
SCRIPT_DECLARE_BUILTIN(TElementFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TTypeFunc);
SCRIPT_DECLARE_CODE_STATEMENT(TIfFunc, If);
SCRIPT_DECLARE_CODE_STATEMENT(TIfElseFunc, IfElse);
SCRIPT_DECLARE_CODE_STATEMENT(TWhileFunc, While);
SCRIPT_DECLARE_CODE_STATEMENT(TRepeatFunc, Repeat);
SCRIPT_DECLARE_BUILTIN(TForFunc);

// Operators.
SCRIPT_DECLARE_CODE_OPERATOR(TGreaterFunc, GT);
SCRIPT_DECLARE_CODE_OPERATOR(TLessFunc, LT);
SCRIPT_DECLARE_CODE_OPERATOR(TEqualFunc, EQ);
SCRIPT_DECLARE_CODE_OPERATOR(TUnEqualFunc, NE);
SCRIPT_DECLARE_CODE_OPERATOR(TGreaterEqualFunc, GE);
SCRIPT_DECLARE_CODE_OPERATOR(TLessEqualFunc, LE);
SCRIPT_DECLARE_CODE_OPERATOR(TNotFunc, NOT);
SCRIPT_DECLARE_CODE_OPERATOR(TAndFunc, AND);
SCRIPT_DECLARE_CODE_OPERATOR(TOrFunc, OR);
SCRIPT_DECLARE_CODE_OPERATOR(TXorFunc, XOR);
SCRIPT_DECLARE_CODE_OPERATOR(TNegFunc, NEG);
SCRIPT_DECLARE_CODE_OPERATOR(TAddFunc, ADD);
SCRIPT_DECLARE_CODE_OPERATOR(TSubFunc, SUB);
SCRIPT_DECLARE_CODE_OPERATOR(TMulFunc, MUL);
SCRIPT_DECLARE_CODE_OPERATOR(TDivideFunc, DIVIDE);
SCRIPT_DECLARE_CODE_OPERATOR(TDivFunc, DIV);
SCRIPT_DECLARE_CODE_OPERATOR(TModFunc, MOD);
SCRIPT_DECLARE_BUILTIN(TIncFunc);
SCRIPT_DECLARE_BUILTIN(TDecFunc);

// Numeric, string and date functions.
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TRoundFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TTruncFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TIntFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TFracFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TLengthFunc);
SCRIPT_DECLARE_BUILTIN(TInsertFunc);
SCRIPT_DECLARE_BUILTIN(TDeleteFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TCopyFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TPosFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TStrToIntFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TIntToStrFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TFormatFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TNowFunc);
SCRIPT_DECLARE_EFFECT_FREE_BUILTIN(TFormatDateTimeFunc);
SCRIPT_DECLARE_BUILTIN(TCopyrightFunc);

#undef SCRIPT_DECLARE_EFFECT_FREE_BUILTIN
#undef SCRIPT_DECLARE_BUILTIN
#undef SCRIPT_DECLARE_CODE_STATEMENT
#undef SCRIPT_DECLARE_CODE_OPERATOR
#undef SCRIPT_DECLARE_BUILTIN_AS

}  // namespace Script
