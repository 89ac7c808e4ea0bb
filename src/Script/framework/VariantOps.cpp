/*
 * Works out ordering, logic and arithmetic on pairs of values whose types are known only at run
 * time. An operator first sorts its operands into a Kind by type code and refuses the combinations
 * it has no meaning for. Arithmetic and numeric ordering then reduce each side to a Number, whose
 * flag chooses between 32-bit integers and doubles, while integer division converts both sides to
 * Integer instead. Pairs of Integer and Double take shortcuts ahead of the folding, so a change to
 * the rules has to be made on both paths. Failures leave as exceptions, and the file holds no
 * state of its own.
 */
#include "Script/framework/VariantOps.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Script/framework/Exception.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/ValueBudget.h"

namespace fw {

namespace {

enum class Kind : uint8_t { Empty, Null, Int, Float, Bool, Str, Array, Other };

// IsArray is asked only for type codes not listed here. What is left over becomes Other, which no
// operator accepts.
Kind KindOf(const Variant& v) noexcept {
    switch (v.Type()) {
        case varEmpty: return Kind::Empty;
        case varNull: return Kind::Null;
        case varSmallint: case varInteger: case varByte: return Kind::Int;
        case varSingle: case varDouble: case varCurrency: case varDate: return Kind::Float;
        case varBoolean: return Kind::Bool;
        case varString: case varOleStr: return Kind::Str;
        default: return v.IsArray() ? Kind::Array : Kind::Other;
    }
}

// Kinds that arithmetic and ordering read as numbers (a String only when its
// text holds one).
bool IsNumberLike(Kind k) noexcept { return k == Kind::Int || k == Kind::Float || k == Kind::Str; }

// Being noreturn, it can end a value-returning function or a switch default without a dummy
// return.
[[noreturn]] void InvalidOperation() { throw EInvalidOperation("Invalid variant operation"); }

// The caller has checked that v folds to Integer.
int32_t IntOf(const Variant& v) noexcept {
    // Must cover the same codes that KindOf maps to Int: one added there without a case here would
    // be read through IntValue.
    switch (v.Type()) {
        case varSmallint: return v.SmallintValue();
        case varByte: return v.ByteValue();
        default: return v.IntValue();
    }
}

// The caller has checked that v folds to Float.
double FloatOf(const Variant& v) noexcept {
    switch (v.Type()) {
        case varSingle: return v.SingleValue();
        // Currency is held as a count of ten-thousandths, so 12345 becomes 1.2345.
        case varCurrency: return static_cast<double>(v.CurrencyScaled()) / 10000.0;
        default: return v.DoubleValue();
    }
}

// Integer and Double are what scripts create; a pair of them (other than two
// Integers) skips the general folding.
bool IsPlainNumber(TVarType t) noexcept { return t == varInteger || t == varDouble; }
// Only for types that IsPlainNumber accepts, since whatever is not an Integer is read as a Double.
double PlainDouble(const Variant& v) noexcept {
    return v.Type() == varInteger ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

// A value reduced to what arithmetic works on.
struct Number {
    // Says which of i and d holds the value; the other one is not to be read.
    bool isFloat;
    int32_t i;
    double d;
    double AsDouble() const noexcept { return isFloat ? d : static_cast<double>(i); }
};

// Integer text wins over float text so that '3' + 1 stays an Integer.
Number StringToNumber(const Variant& v) {
    std::string owned;
    const std::string* text = &owned;
    // A varString is read in place without a copy; only an OleStr needs converted text, which
    // owned keeps alive while text points at it.
    if (v.Type() == varString)
        text = &v.StringValue();
    else
        owned = VarToLStr(v);
    Number n{false, 0, 0.0};
    if (TryStrToInt(*text, n.i)) return n;
    // The separator is looked up on each call, so the current format settings decide which text
    // counts as a Float.
    if (TryStrToFloat(*text, n.d, FormatSettings().DecimalSeparator)) {
        n.isFloat = true;
        return n;
    }
    VarCastError(v.Type(), VarTypeName(varDouble));
}

Number ToNumber(const Variant& v, Kind k) {
    switch (k) {
        case Kind::Int: return {false, IntOf(v), 0.0};
        case Kind::Float: return {true, 0, FloatOf(v)};
        case Kind::Str: return StringToNumber(v);
        default: InvalidOperation();
    }
}

// Scripts never see an infinity or a NaN: an operation that would produce one
// raises instead.
Variant FloatResult(double d) {
    if (std::isfinite(d)) return Variant::FromDouble(d);
    // The value is not finite here, so once NaN is ruled out it is an infinity, as from 1e308 *
    // 10.
    if (std::isnan(d)) throw EInvalidOp("Invalid floating point operation");
    throw EInvalidOp("Floating point overflow");
}

// Texts joined a slice at a time, past what one slice holds.
[[gnu::noinline]] Variant JoinLongTexts(const std::string& a, const std::string& b) {
    std::string joined;
    // Room for the whole result is taken once, so the appends need not move what is already
    // joined.
    joined.reserve(a.size() + b.size());
    AppendValueText(joined, a);
    AppendValueText(joined, b);
    return Variant::FromString(std::move(joined));
}

enum class Arith { Add, Sub, Mul };

Variant ApplyInt(Arith op, int32_t a, int32_t b) noexcept {
    switch (op) {
        case Arith::Add: return Variant::FromInt(WrapAdd(a, b));
        case Arith::Sub: return Variant::FromInt(WrapSub(a, b));
        default: return Variant::FromInt(WrapMul(a, b));
    }
}

Variant ApplyFloat(Arith op, double a, double b) {
    switch (op) {
        case Arith::Add: return FloatResult(a + b);
        case Arith::Sub: return FloatResult(a - b);
        default: return FloatResult(a * b);
    }
}

Variant Arithmetic(Arith op, const Variant& left, const Variant& right) {
    // The common pairs first; everything else goes through the folding below.
    const TVarType lt = left.Type(), rt = right.Type();
    // Has to come before the next test, which also accepts two Integers and would make 2147483647
    // + 1 a Double instead of wrapping it to -2147483648.
    if (lt == varInteger && rt == varInteger) return ApplyInt(op, left.IntValue(), right.IntValue());
    if (IsPlainNumber(lt) && IsPlainNumber(rt)) return ApplyFloat(op, PlainDouble(left), PlainDouble(right));

    const Kind lk = KindOf(left), rk = KindOf(right);
    // Only Add treats two Strings as text: '3' + '4' gives '34', while '3' * '4' goes on to be
    // read as numbers and gives 12.
    if (op == Arith::Add && lk == Kind::Str && rk == Kind::Str) {
        if (lt == varString && rt == varString) {
            const std::string& a = left.StringValue();
            const std::string& b = right.StringValue();
            // Refused before the joined text is built, not after.
            ReserveString(uint64_t(a.size()) + b.size());
            if (a.size() + b.size() <= kWorkSlice) [[likely]] return Variant::FromString(a + b);
            return JoinLongTexts(a, b);
        }
        // At least one side is an OleStr, so the lengths to reserve are known only after
        // conversion.
        std::string a = VarToLStr(left), b = VarToLStr(right);
        ReserveString(uint64_t(a.size()) + b.size());
        if (a.size() + b.size() <= kWorkSlice) return Variant::FromString(std::move(a) + b);
        return JoinLongTexts(a, b);
    }
    // Refuse non-numbers before reading any text, so that a Boolean gives the
    // same error whatever its partner is.
    if (!IsNumberLike(lk) || !IsNumberLike(rk)) InvalidOperation();
    // The left operand is read first, so its error is the one raised when neither text holds a
    // number.
    const Number a = ToNumber(left, lk), b = ToNumber(right, rk);
    // '3' + 1 ends here as the Integer 4; a Single 2.5 plus 1 goes on to give the Double 3.5.
    if (!a.isFloat && !b.isFloat) return ApplyInt(op, a.i, b.i);
    return ApplyFloat(op, a.AsDouble(), b.AsDouble());
}

// Operands of DIV and MOD, converted as VarToInt converts them.
int32_t IntegerOperand(const Variant& v) {
    switch (KindOf(v)) {
        case Kind::Int: return IntOf(v);
        case Kind::Float: case Kind::Str: return VarToInt(v);
        default: InvalidOperation();
    }
}

void CheckIntegerDivision(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero("Division by zero");
    // The quotient would be 2147483648, one past the largest Integer. C++ leaves both / and %
    // undefined for this pair, so VarMod needs the check too, although the remainder would be 0.
    if (b == -1 && a == std::numeric_limits<int32_t>::min()) throw EIntOverflow("Integer overflow");
}

template <typename T>
TVarCompare Order(T a, T b) noexcept {
    // A NaN would come out as Equal, because both tests are false for it; callers with doubles
    // must refuse NaN first.
    return a < b ? TVarCompare::Less : (b < a ? TVarCompare::Greater : TVarCompare::Equal);
}

TVarCompare OrderNumbers(const Number& a, const Number& b) {
    if (!a.isFloat && !b.isFloat) return Order(a.i, b.i);
    // Every 32-bit integer is exact as a double, so comparing as doubles loses
    // nothing.
    const double x = a.AsDouble(), y = b.AsDouble();
    if (std::isnan(x) || std::isnan(y)) InvalidOperation();
    return Order(x, y);
}

TVarCompare OrderTexts(const std::string& a, const std::string& b) noexcept {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    // memcmp compares bytes as unsigned, so byte 0xE9 sorts after 'z'.
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? TVarCompare::Less : TVarCompare::Greater;
    // With the shared part equal the shorter text comes first: 'AB' before 'ABC'.
    return Order(a.size(), b.size());
}

enum class Logic { And, Or, Xor };

Variant Logical(Logic op, const Variant& left, const Variant& right) {
    const Kind lk = KindOf(left), rk = KindOf(right);
    if (lk == Kind::Bool && rk == Kind::Bool) {
        const bool a = left.BoolValue(), b = right.BoolValue();
        switch (op) {
            case Logic::And: return Variant::FromBool(a && b);
            case Logic::Or: return Variant::FromBool(a || b);
            default: return Variant::FromBool(a != b);
        }
    }
    // Nothing is converted between kinds: a Boolean with an Integer raises, and so does the String
    // '6' with 3. For 6 and 3 the results are 2, 7 and 5.
    if (lk == Kind::Int && rk == Kind::Int) {
        const int32_t a = IntOf(left), b = IntOf(right);
        switch (op) {
            case Logic::And: return Variant::FromInt(a & b);
            case Logic::Or: return Variant::FromInt(a | b);
            default: return Variant::FromInt(a ^ b);
        }
    }
    InvalidOperation();
}

}  // namespace

TVarCompare VarCmp(const Variant& left, const Variant& right) {
    const TVarType lt = left.Type(), rt = right.Type();
    if (lt == varInteger && rt == varInteger) return Order(left.IntValue(), right.IntValue());
    if (IsPlainNumber(lt) && IsPlainNumber(rt)) {
        const double a = PlainDouble(left), b = PlainDouble(right);
        // This shortcut never reaches OrderNumbers, so it needs its own NaN check.
        if (std::isnan(a) || std::isnan(b)) InvalidOperation();
        return Order(a, b);
    }

    const Kind lk = KindOf(left), rk = KindOf(right);
    // Two Strings compare as text even when both hold numbers: '10' is Less than '9', but '10'
    // against the Integer 9 is Greater.
    if (lk == Kind::Str && rk == Kind::Str) {
        if (lt == varString && rt == varString) return OrderTexts(left.StringValue(), right.StringValue());
        return OrderTexts(VarToLStr(left), VarToLStr(right));
    }
    if (lk == Kind::Bool && rk == Kind::Bool) return Order(left.BoolValue(), right.BoolValue());
    // Null has no such case, so comparing two Nulls raises.
    if (lk == Kind::Empty && rk == Kind::Empty) return TVarCompare::Equal;
    if (!IsNumberLike(lk) || !IsNumberLike(rk)) InvalidOperation();
    return OrderNumbers(ToNumber(left, lk), ToNumber(right, rk));
}

Variant VarNot(const Variant& v) {
    switch (KindOf(v)) {
        case Kind::Bool: return Variant::FromBool(!v.BoolValue());
        // The operand is widened to 32 bits before the flip, so a Byte 0 gives -1, not 255.
        case Kind::Int: return Variant::FromInt(~IntOf(v));
        default: InvalidOperation();
    }
}

Variant VarAnd(const Variant& left, const Variant& right) { return Logical(Logic::And, left, right); }
Variant VarOr(const Variant& left, const Variant& right) { return Logical(Logic::Or, left, right); }
Variant VarXor(const Variant& left, const Variant& right) { return Logical(Logic::Xor, left, right); }

Variant VarNeg(const Variant& v) {
    const Kind k = KindOf(v);
    if (!IsNumberLike(k)) InvalidOperation();
    // A String is negated as the number it holds: '5' gives the Integer -5.
    const Number n = ToNumber(v, k);
    if (!n.isFloat) return Variant::FromInt(WrapNeg(n.i));
    return Variant::FromDouble(-n.d);
}

Variant VarAdd(const Variant& left, const Variant& right) { return Arithmetic(Arith::Add, left, right); }
Variant VarSub(const Variant& left, const Variant& right) { return Arithmetic(Arith::Sub, left, right); }
Variant VarMul(const Variant& left, const Variant& right) { return Arithmetic(Arith::Mul, left, right); }

Variant VarRDiv(const Variant& left, const Variant& right) {
    const Kind lk = KindOf(left), rk = KindOf(right);
    if (!IsNumberLike(lk) || !IsNumberLike(rk)) InvalidOperation();
    const double a = ToNumber(left, lk).AsDouble(), b = ToNumber(right, rk).AsDouble();
    // Tested before dividing, so 0 / 0 reports a zero divisor and not the NaN that FloatResult
    // would see. Negative zero compares equal to 0.0 and is caught as well.
    if (b == 0.0) throw EZeroDivide("Floating point division by zero");
    return FloatResult(a / b);
}

Variant VarDiv(const Variant& left, const Variant& right) {
    // Both operands are converted before the divisor is checked, so an unusable operand is
    // reported ahead of a zero divisor, and a Float divisor that converts to 0 counts as zero.
    const int32_t a = IntegerOperand(left), b = IntegerOperand(right);
    CheckIntegerDivision(a, b);
    // -7 by 2 gives -3.
    return Variant::FromInt(a / b);
}

Variant VarMod(const Variant& left, const Variant& right) {
    const int32_t a = IntegerOperand(left), b = IntegerOperand(right);
    CheckIntegerDivision(a, b);
    // -7 by 2 leaves -1, and 7 by -2 leaves 1, so that quotient * divisor + remainder gives back
    // the dividend.
    return Variant::FromInt(a % b);
}

}  // namespace fw
