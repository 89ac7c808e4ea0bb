#pragma once
// What a call node is to the flat code's compiler. Each built-in's
// descriptor carries its role as a field (TFunction::RoleTag, set in
// builtins/Builtins.h), so that telling a node's shape is one load.

#include <cstdint>

#include "Script/code/Operations.h"

namespace Script::code {

// The operator roles follow the rows of SCRIPT_CODE_OPERATORS.
enum class TRole : uint8_t {
    None,  // a statement or value the code runs through its node
#define SCRIPT_CODE_OPERATOR_ROLES(name, symbol, kind, param, result, intBody, doubleBody) name,
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_ROLES)
#undef SCRIPT_CODE_OPERATOR_ROLES
    Set,     // SET(variable, value) with its own evaluator
    Begin,   // BEGIN whose evaluator runs its statements in place
    If,      // IF(condition, statement)
    IfElse,  // IF(condition, statement, statement)
    For,     // FOR over a variable with its own evaluator
    While,   // WHILE(condition, statement...)
    Repeat,  // REPEAT(condition, statement...)
    Body,    // an effect-free built-in of a Boolean or a number, whose body
             // the code may run on values (code/Operations.h, CALL)
};

constexpr bool IsOperator(TRole role) noexcept { return role > TRole::None && role < TRole::Set; }

}  // namespace Script::code
