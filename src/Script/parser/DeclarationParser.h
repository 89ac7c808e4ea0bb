#pragma once
// The reader of a host function's declaration string (TFunc::SetDeclaration):
//
// declaration = name "(" ( ")" | param { "," param } ")" ) [ ":" param ]
// param       = [ "VAR" | "FUNC" ] type [ "OPEN" ]
// type        = INTEGER | FLOAT | STRING | BOOLEAN | ARRAY | MULT | ADD | ALL | VOID

#include <string>
#include <string_view>
#include <vector>

#include "Script/core/ScriptTypes.h"
#include "Script/tokenizer/Token.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// What a declaration says. The reader fills it in as it goes, so a failed
// read leaves what it had read before the error.
struct TDeclaration {
    std::string Name;
    std::vector<TArgType> Params;  // one VOID for "()"
    TArgType Result = atVoid;
};

// Each reads from the front of the list and consumes what it read.
void ReadProcedure(TTokenList& tokens, TDeclaration& declaration);
TArgType ReadParam(TTokenList& tokens);
TArgType ReadParamParam(TTokenList& tokens);

// The type word for exactly these kind flags ("INTEGER", "MULT", "ALL", ...),
// or the empty text when no word has them.
std::string_view TypeWordOf(TArgType kinds) noexcept;

}  // namespace Script

SCRIPT_API_END
