#pragma once
// The framework's operators over Variant: ordering, logic and arithmetic.
//
// Operands are first folded by type code: Smallint, Integer and Byte count as
// Integer; Double, Single, Currency and Date count as Float; String and
// OleStr count as String (an OleStr is taken as its Latin-1 text).
//
// Arithmetic: Integer with Integer gives an Integer that wraps in 32 bits; as
// soon as one operand is a Float the result is a Double. A String meeting a
// number (and, except in VarAdd, a String meeting a String) is read as a
// number first: integer text gives an Integer, other number text a Float, and
// anything else raises EConvertError. A Float result that is not finite
// raises EInvalidOp, so no infinity or NaN comes out of these operations.
// Booleans, arrays, Empty and Null in arithmetic raise EInvalidOperation
// "Invalid variant operation".

#include "Script/framework/Variant.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

enum class TVarCompare { Less, Equal, Greater };

// Orders two values: numbers numerically (Integers against Floats exactly),
// Strings by unsigned byte codes, Booleans False < True, Empty equal only to
// Empty. A String meeting a number is read as a number. Everything else
// (arrays, Null, NaN, a Boolean against a non-Boolean, Empty against a value)
// raises an Exception: EInvalidOperation, or EConvertError for a String that
// holds no number.
TVarCompare VarCmp(const Variant& left, const Variant& right);

// Boolean with Boolean gives a Boolean; Integer with Integer works on the bits
// and gives an Integer. Anything else raises EInvalidOperation.
Variant VarNot(const Variant& v);
Variant VarAnd(const Variant& left, const Variant& right);
Variant VarOr(const Variant& left, const Variant& right);
Variant VarXor(const Variant& left, const Variant& right);

// Integer gives Integer (-2147483648 stays itself), Float gives Double.
Variant VarNeg(const Variant& v);

// VarAdd concatenates two Strings, left first.
Variant VarAdd(const Variant& left, const Variant& right);
Variant VarSub(const Variant& left, const Variant& right);
Variant VarMul(const Variant& left, const Variant& right);

// Real division: always a Double. A zero divisor raises EZeroDivide
// "Floating point division by zero".
Variant VarRDiv(const Variant& left, const Variant& right);

// Integer division on operands converted to Integer (as VarToInt does): the
// quotient truncates toward zero and the remainder takes the dividend's sign.
// A zero divisor raises EDivByZero "Division by zero"; -2147483648 by -1
// raises EIntOverflow "Integer overflow".
Variant VarDiv(const Variant& left, const Variant& right);
Variant VarMod(const Variant& left, const Variant& right);

}  // namespace fw

SCRIPT_API_END
