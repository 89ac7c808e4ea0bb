/*
 * Checks the operators on Variant values: arithmetic, negation, both kinds of division, comparison
 * and logic, each with its result type and its errors. Short helpers build the operands, tables of
 * cases run through a loop, and two checkers judge the outcome: one compares type and value, the
 * other runs a lambda and inspects the exception it throws. Operands of a refused kind and text
 * that holds no number are kept apart by different exceptions and messages. Text with a decimal
 * point is read through the shared format settings, so these cases need the point as separator;
 * the last test switches to a comma and puts the old one back.
 */
#include "Script/framework/VariantOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Script/framework/Exception.h"
#include "Script/framework/FormatSettings.h"

using namespace fw;

namespace {

// The ends of the 32-bit range. kMin has no positive counterpart in it, which is what the
// wrap-around, negation and DIV cases turn on.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

Variant I(int32_t v) { return Variant::FromInt(v); }
Variant D(double v) { return Variant::FromDouble(v); }
Variant B(bool v) { return Variant::FromBool(v); }
Variant S(std::string v) { return Variant::FromString(std::move(v)); }
// Stands for an operand of a kind the operators refuse; its elements are left as created because
// only the kind matters.
Variant Arr() { return VarArrayCreate(0, 1, varVariant); }

// Same type code and same value; a Float result is always a Double here.
::testing::AssertionResult Same(const Variant& got, const Variant& want) {
    // The types are compared first because the switch below reads both values through the accessor
    // that fits the wanted type. It also keeps Integer 3 from passing for Double 3.0.
    if (VarType(got) != VarType(want))
        return ::testing::AssertionFailure() << "type " << VarTypeName(VarType(got)) << " ("
                                             << VarToStr(got) << "), expected " << VarTypeName(VarType(want));
    bool equal = false;
    // Only these four kinds occur as results; narrow integers, dates, currency and wide text
    // appear as operands only. A test expecting another kind needs a case here, or it fails even
    // when the values match.
    switch (VarType(want)) {
        case varInteger: equal = got.IntValue() == want.IntValue(); break;
        // Exact comparison, with no tolerance, so the expected values have to be the very doubles
        // computed. It cannot tell -0.0 from 0.0.
        case varDouble: equal = got.DoubleValue() == want.DoubleValue(); break;
        case varBoolean: equal = got.BoolValue() == want.BoolValue(); break;
        case varString: equal = got.StringValue() == want.StringValue(); break;
        default: return ::testing::AssertionFailure() << "unexpected expected type";
    }
    if (equal) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << VarToStr(got) << ", expected " << VarToStr(want);
}

using BinaryOp = Variant (*)(const Variant&, const Variant&);

// The operator is a plain function pointer, so each row of one table can choose its own. The name
// is what a failure prints to identify the row.
struct BinaryCase {
    const char* name;
    BinaryOp op;
    Variant left, right, expected;
};

// Which exception, and its message when the message is part of the contract.
template <typename E>
::testing::AssertionResult Raises(const std::function<void()>& f, const std::string& message = "") {
    // Catching by reference lets exceptions derived from E pass as well. An empty message means
    // that only the type is checked. Something that is neither E nor a std::exception leaves this
    // function and is reported by the test framework.
    try {
        f();
    } catch (const E& e) {
        if (message.empty() || e.Message() == message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message '" << e.Message() << "'";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "no exception";
}

// kInvalid goes with operands whose kind is refused, kNoNumber with text that cannot be read as a
// number. The latter names Double as the target even when the other operand is an Integer.
const std::string kInvalid = "Invalid variant operation";
const std::string kNoNumber = "Could not convert variant of type (String) into type (Double)";

}  // namespace

TEST(VariantOps, Arithmetic) {
    // Integer results keep the low 32 bits and raise nothing: kMax * 2 is 4294967294, which reads
    // as -2. VarAdd joins two texts, but VarSub and VarMul read both as numbers. Text counts as an
    // Integer when it can be read as one and as a Double otherwise, so "3" + 1 is Integer 4 and
    // "2.5" + 1 is Double 3.5. Currency is held in ten-thousandths: 15000 is 1.5, and twice that
    // is 3.0.
    const std::vector<BinaryCase> cases = {
        // 32-bit wrap-around, also on the generic path the INC statement uses.
        {"max+1", VarAdd, I(kMax), I(1), I(kMin)},
        {"max*2", VarMul, I(kMax), I(2), I(-2)},
        {"min-1", VarSub, I(kMin), I(1), I(kMax)},
        {"min*-1", VarMul, I(kMin), I(-1), I(kMin)},
        {"sub order", VarSub, I(3), I(10), I(-7)},
        // Narrow integers compute in 32 bits.
        {"smallint", VarAdd, Variant::FromSmallint(32767), Variant::FromSmallint(1), I(32768)},
        {"byte", VarMul, Variant::FromByte(255), Variant::FromByte(255), I(65025)},
        {"byte-smallint", VarSub, Variant::FromByte(0), Variant::FromSmallint(-32768), I(32768)},
        // One Float makes the result a Double.
        {"int+float", VarAdd, I(1), D(2.5), D(3.5)},
        {"float-int", VarSub, D(0.5), I(2), D(-1.5)},
        {"float*float", VarMul, D(1.5), D(-4), D(-6)},
        {"single", VarAdd, Variant::FromSingle(0.25f), I(1), D(1.25)},
        {"currency", VarMul, Variant::FromCurrencyScaled(15000), I(2), D(3.0)},
        {"date", VarAdd, Variant::FromDate(36526.5), I(1), D(36527.5)},
        // Strings.
        {"concat", VarAdd, S("ab"), S("cd"), S("abcd")},
        {"concat empty", VarAdd, S(""), S("x"), S("x")},
        {"concat wide", VarAdd, Variant::FromWide(u"w\u00e9"), S("s"), S("w\xe9s")},
        {"int text", VarAdd, S("3"), I(1), I(4)},
        {"hex text", VarAdd, I(1), S("$10"), I(17)},
        {"float text", VarAdd, S("2.5"), I(1), D(3.5)},
        {"int text wraps", VarAdd, S("2147483647"), I(1), I(kMin)},
        {"text-text", VarSub, S("10"), S("4"), I(6)},
        {"text*text", VarMul, S("2"), S("1.5"), D(3.0)},
        {"wide number", VarMul, Variant::FromWide(u"7"), I(3), I(21)},
    };
    for (const auto& c : cases) EXPECT_TRUE(Same(c.op(c.left, c.right), c.expected)) << c.name;
}

TEST(VariantOps, ArithmeticFailures) {
    const double nan = std::nan("");
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(B(true), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarMul(D(1), B(false)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(B(true), B(true)); }, kInvalid));
    // A Boolean is refused as such, even beside text that holds no number.
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(S("abc"), B(true)); }, kInvalid));
    // An array beside text is neither joined nor converted; its kind alone decides the error.
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(S("ab"), Arr()); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarSub(Arr(), Arr()); }, kInvalid));
    // An unassigned Variant does not count as zero, and in the next check Null raises instead of
    // making the result Null.
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(Variant(), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAdd(S("a"), Variant::Null()); }, kInvalid));

    EXPECT_TRUE(Raises<EConvertError>([] { VarAdd(S("abc"), I(1)); }, kNoNumber));
    // Empty text is not read as zero either.
    EXPECT_TRUE(Raises<EConvertError>([] { VarAdd(D(1), S("")); }, kNoNumber));
    EXPECT_TRUE(Raises<EConvertError>([] { VarSub(S("abc"), S("def")); }, kNoNumber));
    EXPECT_TRUE(Raises<EConvertError>([] { VarMul(S("ab"), I(2)); }, kNoNumber));
    // Wide text fails in the same way, but the message names its own type, OleStr.
    EXPECT_TRUE(Raises<EConvertError>([] { VarAdd(Variant::FromWide(u"x"), I(2)); },
                                      "Could not convert variant of type (OleStr) into type (Double)"));

    // No infinity or NaN leaves an operation.
    EXPECT_TRUE(Raises<EInvalidOp>([] { VarMul(D(1e308), I(10)); }, "Floating point overflow"));
    EXPECT_TRUE(Raises<EInvalidOp>([] { VarAdd(D(1e308), D(1e308)); }, "Floating point overflow"));
    // The result is -2e308, beyond the range on the negative side; overflow has the same message
    // for both signs. The text operand is converted before the subtraction.
    EXPECT_TRUE(Raises<EInvalidOp>([] { VarSub(D(-1e308), S("1e308")); }, "Floating point overflow"));
    // A NaN operand is reported as an invalid operation, not as an overflow, so the two have to be
    // told apart.
    EXPECT_TRUE(Raises<EInvalidOp>([&] { VarAdd(D(nan), I(1)); }, "Invalid floating point operation"));
}

// Negation follows the arithmetic rules: narrow integers widen first, so Smallint -32768 becomes
// Integer 32768, while kMin wraps back to itself. Currency -5000 is -0.5 and comes out as Double
// 0.5.
TEST(VariantOps, Negation) {
    EXPECT_TRUE(Same(VarNeg(I(5)), I(-5)));
    EXPECT_TRUE(Same(VarNeg(VarNeg(I(5))), I(5)));
    EXPECT_TRUE(Same(VarNeg(I(kMin)), I(kMin)));
    EXPECT_TRUE(Same(VarNeg(I(kMax)), I(-kMax)));
    EXPECT_TRUE(Same(VarNeg(Variant::FromSmallint(-32768)), I(32768)));
    EXPECT_TRUE(Same(VarNeg(D(2.5)), D(-2.5)));
    EXPECT_TRUE(Same(VarNeg(Variant::FromCurrencyScaled(-5000)), D(0.5)));
    EXPECT_TRUE(Same(VarNeg(S("3")), I(-3)));
    // The sign bit is tested directly because Same treats both zeros as equal. Computing 0 - x
    // would give +0.0 and fail here.
    EXPECT_TRUE(std::signbit(VarNeg(D(0.0)).DoubleValue()));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarNeg(B(true)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarNeg(Arr()); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarNeg(Variant()); }, kInvalid));
    EXPECT_TRUE(Raises<EConvertError>([] { VarNeg(S("x")); }, kNoNumber));
}

TEST(VariantOps, RealDivisionIsAlwaysAFloat) {
    EXPECT_TRUE(Same(VarRDiv(I(7), I(2)), D(3.5)));
    EXPECT_TRUE(Same(VarRDiv(I(6), I(3)), D(2)));
    // The operands become doubles before the division, so this quotient, which does not fit in 32
    // bits, comes out exactly.
    EXPECT_TRUE(Same(VarRDiv(I(kMin), I(-1)), D(2147483648.0)));
    EXPECT_TRUE(Same(VarRDiv(D(1), Variant::FromSingle(0.5f)), D(2)));
    EXPECT_TRUE(Same(VarRDiv(S("7"), S("2")), D(3.5)));

    const std::string zero = "Floating point division by zero";
    EXPECT_TRUE(Raises<EZeroDivide>([] { VarRDiv(I(1), I(0)); }, zero));
    // Zero divided by zero counts as a division by zero too, not as an invalid operation.
    EXPECT_TRUE(Raises<EZeroDivide>([] { VarRDiv(I(0), I(0)); }, zero));
    // Negative zero is still a zero divisor; the check must not depend on the sign.
    EXPECT_TRUE(Raises<EZeroDivide>([] { VarRDiv(D(1), D(-0.0)); }, zero));
    EXPECT_TRUE(Raises<EZeroDivide>([] { VarRDiv(D(1), S("0")); }, zero));
    EXPECT_TRUE(Raises<EInvalidOp>([] { VarRDiv(D(1e308), D(1e-308)); }, "Floating point overflow"));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarRDiv(B(true), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarRDiv(I(1), Arr()); }, kInvalid));
}

TEST(VariantOps, IntegerDivisionTruncatesTowardZero) {
    // Results checked against the classic compiler's DIV and MOD.
    struct Case {
        int32_t a, b, quotient, remainder;
    };
    // The remainder takes the sign of the dividend, so that a = b * quotient + remainder holds: -7
    // = 2 * -3 - 1 and 7 = -2 * -3 + 1. With kMin and 3 the product is -2147483646, which leaves
    // -2.
    const std::vector<Case> cases = {
        {7, 2, 3, 1},          {-7, 2, -3, -1},  {7, -2, -3, 1},          {-7, -2, 3, -1},
        {0, -3, 0, 0},         {1, 5, 0, 1},     {kMin, 2, -1073741824, 0}, {kMin, 3, -715827882, -2},
        {kMax, -1, -kMax, 0}, {kMin, kMin, 1, 0}, {kMax, kMin, 0, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Same(VarDiv(I(c.a), I(c.b)), I(c.quotient))) << c.a << " div " << c.b;
        EXPECT_TRUE(Same(VarMod(I(c.a), I(c.b)), I(c.remainder))) << c.a << " mod " << c.b;
    }
}

// Operands are turned into 32-bit integers before dividing; the quotient is not computed in
// floating point. Thus 7.5 mod 5 is 8 mod 5 = 3 and not 2.5, and "2.6" divides as 3.
TEST(VariantOps, IntegerDivisionConvertsItsOperands) {
    EXPECT_TRUE(Same(VarDiv(Variant::FromByte(200), Variant::FromSmallint(-3)), I(-66)));
    EXPECT_TRUE(Same(VarDiv(D(7.0), I(2)), I(3)));
    EXPECT_TRUE(Same(VarMod(D(7.5), I(5)), I(3)));  // 7.5 rounds half to even: 8
    EXPECT_TRUE(Same(VarDiv(S("9"), S("2.6")), I(3)));
    // A value outside the 32-bit range is refused at the conversion instead of being wrapped.
    EXPECT_TRUE(Raises<EConvertError>([] { VarDiv(D(1e10), I(1)); }));
    EXPECT_TRUE(Raises<EConvertError>([] { VarMod(S("x"), I(1)); }));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarDiv(B(true), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarMod(I(1), Variant()); }, kInvalid));
}

TEST(VariantOps, IntegerDivisionErrors) {
    EXPECT_TRUE(Raises<EDivByZero>([] { VarDiv(I(5), I(0)); }, "Division by zero"));
    EXPECT_TRUE(Raises<EDivByZero>([] { VarMod(I(0), I(0)); }, "Division by zero"));
    // 0.4 converts to 0 before the division.
    EXPECT_TRUE(Raises<EDivByZero>([] { VarDiv(D(2.4), D(0.4)); }, "Division by zero"));
    // The true quotient, 2147483648, does not fit in 32 bits. VarMul and VarNeg wrap in the same
    // situation, but division raises.
    EXPECT_TRUE(Raises<EIntOverflow>([] { VarDiv(I(kMin), I(-1)); }, "Integer overflow"));
    // The remainder would be 0, yet MOD raises like DIV. In C++ the % operator is undefined for
    // this pair, so the check has to come before the operation.
    EXPECT_TRUE(Raises<EIntOverflow>([] { VarMod(I(kMin), I(-1)); }, "Integer overflow"));
}

TEST(VariantOps, Comparison) {
    using C = TVarCompare;
    struct Case {
        const char* name;
        Variant left, right;
        C expected;
    };
    // Two texts compare byte by byte and a longer text follows its own prefix, so "10" sorts
    // before "9"; beside a number the same "10" is read as ten. Integers and floats meet as
    // doubles, which hold every 32-bit integer exactly, whereas 16777217 is 2^24+1 and has no
    // Single of its own. Two unassigned values are equal.
    const std::vector<Case> cases = {
        {"int<int", I(kMin), I(kMax), C::Less},
        {"int=int", I(7), I(7), C::Equal},
        {"int=float", I(1), D(1.0), C::Equal},
        {"int>float", I(2), D(1.5), C::Greater},
        {"float<int", D(-0.5), I(0), C::Less},
        {"zero signs", D(-0.0), D(0.0), C::Equal},
        {"max exact", I(kMax), D(2147483647.0), C::Equal},
        {"max above half", I(kMax), D(2147483646.5), C::Greater},
        // As a Single, 16777217 would equal 16777216.
        {"no single rounding", I(16777217), Variant::FromSingle(16777216.0f), C::Greater},
        {"narrow ints", Variant::FromSmallint(-1), Variant::FromByte(0), C::Less},
        {"currency", Variant::FromCurrencyScaled(15000), D(1.5), C::Equal},
        {"date", Variant::FromDate(2.0), I(1), C::Greater},
        // Strings by unsigned byte codes.
        {"text", S("abc"), S("abd"), C::Less},
        {"prefix", S("ab"), S("abc"), C::Less},
        {"empty text", S(""), S(""), C::Equal},
        {"case", S("B"), S("a"), C::Less},
        {"high byte", S("\xe9"), S("z"), C::Greater},
        {"embedded nul", S(std::string("a\0b", 3)), S("a"), C::Greater},
        {"numeric texts as text", S("10"), S("9"), C::Less},
        {"wide", Variant::FromWide(u"\u00e9"), S("\xe9"), C::Equal},
        // A String meeting a number is read as a number.
        {"text vs int", S("10"), I(9), C::Greater},
        {"int vs text", I(2), S("2.0"), C::Equal},
        {"float vs text", D(1.5), S("1.25"), C::Greater},
        // Booleans.
        {"false<true", B(false), B(true), C::Less},
        {"true=true", B(true), B(true), C::Equal},
        {"true>false", B(true), B(false), C::Greater},
        {"empties", Variant(), Variant(), C::Equal},
    };
    for (const auto& c : cases) EXPECT_EQ(VarCmp(c.left, c.right), c.expected) << c.name;
}

TEST(VariantOps, ComparisonFailuresRaiseFrameworkExceptions) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Variant left, right;
    };
    // NaN has no place among Less, Equal and Greater, so it raises even against itself. Two Nulls
    // raise as well, although two unassigned values compare equal, and an unassigned value is not
    // comparable with 0. Booleans are compared only with Booleans, never through a numeric value
    // such as -1.
    const std::vector<Case> cases = {
        {"array-int", Arr(), I(1)},         {"int-array", I(1), Arr()},
        {"array-array", Arr(), Arr()},      {"array-text", Arr(), S("a")},
        {"null-null", Variant::Null(), Variant::Null()}, {"null-int", Variant::Null(), I(1)},
        {"empty-zero", Variant(), I(0)},    {"text-empty", S(""), Variant()},
        {"bool-int", B(true), I(-1)},       {"int-bool", I(0), B(false)},
        {"bool-text", B(true), S("True")},  {"nan-int", D(nan), I(1)},
        {"nan-nan", D(nan), D(nan)},        {"int-nan", I(1), D(nan)},
        {"text no number", S("abc"), I(1)}, {"integer array", VarArrayCreate(0, 0, varInteger), I(1)},
    };
    // The loop asks only for the base class Exception; the two checks after it fix the exact type
    // and message for an array and for a Boolean.
    for (const auto& c : cases) EXPECT_THROW(VarCmp(c.left, c.right), Exception) << c.name;
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarCmp(Arr(), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarCmp(B(true), I(1)); }, kInvalid));
}

// Runs through all four operand pairs. The result has to stay a Boolean, since Same would reject
// an Integer 0 or -1.
TEST(VariantOps, LogicOnBooleans) {
    for (bool a : {false, true}) {
        EXPECT_TRUE(Same(VarNot(B(a)), B(!a)));
        for (bool b : {false, true}) {
            EXPECT_TRUE(Same(VarAnd(B(a), B(b)), B(a && b))) << a << " and " << b;
            EXPECT_TRUE(Same(VarOr(B(a), B(b)), B(a || b))) << a << " or " << b;
            EXPECT_TRUE(Same(VarXor(B(a), B(b)), B(a != b))) << a << " xor " << b;
        }
    }
}

TEST(VariantOps, LogicOnIntegersWorksOnBits) {
    // In binary 1100 and 1010 give 1000 for AND, which is 8, and 1110 for OR, which is 14. Narrow
    // operands are widened with their sign, so Smallint -1 has all 32 bits set and XOR with 1
    // gives -2.
    EXPECT_TRUE(Same(VarAnd(I(12), I(10)), I(8)));
    EXPECT_TRUE(Same(VarOr(I(12), Variant::FromByte(10)), I(14)));
    EXPECT_TRUE(Same(VarXor(Variant::FromSmallint(-1), I(1)), I(-2)));
    EXPECT_TRUE(Same(VarNot(I(0)), I(-1)));
    EXPECT_TRUE(Same(VarNot(I(kMin)), I(kMax)));
}

// Logic converts nothing: a Boolean does not mix with an Integer, "True" is not read as a Boolean,
// and a Double is refused even when it is whole, although VarDiv would round it.
TEST(VariantOps, LogicRefusesOtherKinds) {
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAnd(B(true), I(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarOr(S("True"), B(true)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarXor(D(1), D(1)); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarAnd(Arr(), Arr()); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarNot(Variant()); }, kInvalid));
    EXPECT_TRUE(Raises<EInvalidOperation>([] { VarNot(S("False")); }, kInvalid));
}

TEST(VariantOps, NumberTextFollowsTheDecimalSeparator) {
    struct Comma {
        // Member initializers run before the constructor body, so the old separator is saved
        // before the comma replaces it.
        char saved = FormatSettings().DecimalSeparator;
        Comma() { FormatSettings().DecimalSeparator = ','; }
        // The destructor restores the shared setting however the test ends, an escaping exception
        // included. The object has to be a named local; a temporary would put the old separator
        // back at once.
        ~Comma() { FormatSettings().DecimalSeparator = saved; }
    } comma;
    EXPECT_TRUE(Same(VarAdd(S("2,5"), I(1)), D(3.5)));
    EXPECT_EQ(VarCmp(S("1,5"), D(1.5)), TVarCompare::Equal);
    // With the comma in force, text with a point no longer holds a number.
    EXPECT_TRUE(Raises<EConvertError>([] { VarAdd(S("2.5"), I(1)); }));
}
