// String and number routines; the expectations are what the classic SysUtils
// gives (fpc run as a black box) unless a comment says otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/SavedFormatSettings.h"
#include "Script/framework/Exception.h"
#include "Script/framework/FloatMath.h"
#include "Script/framework/FormatSettings.h"
#include "Script/framework/SysUtils.h"

using namespace fw;

namespace {

using FloatSettingsTest = testing_support::SavedFormatSettings;

}  // namespace

// Leading blanks and tabs are skipped and any number of leading zeros is allowed. A sign may stand
// before a prefix and is applied after the digits are read as a 32-bit pattern: -$80000001 reads
// as -2147483647 and is then negated to 2147483647. The digits after & are octal, so &17 is 1*8+7
// = 15. StrToInt and TryStrToInt must agree on every row.
TEST(StrToInt, AcceptedTexts) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {"-0", 0},
        {" 42", 42},
        {"\t5", 5},
        {"007", 7},
        {"00000000000000000000042", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FF", 255},
        {"$ff", 255},
        {"-$FF", -255},
        {"+$5", 5},
        {"0xFF", 255},
        {"0XFF", 255},
        {"xFF", 255},
        {"X1F", 31},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1},  // prefixed texts are 32-bit patterns
        {"$FFFFFFFF", -1},
        {"-$80000001", 2147483647},
        {"$000000000FF", 255},
        {"&17", 15},
        {"%101", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        int32_t v = 0;
        EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// Blanks are skipped only in front, so "42 " is refused, and a leading line feed or carriage
// return does not count as a blank. A digit must belong to its base, which rules out &8 and %2.
// Prefixed texts stop at 32 significant bits: $100000000 needs 33. The two longest texts exceed
// even 64 bits, so a wide accumulator that wraps silently would not be enough to catch them.
TEST(StrToInt, RefusedTexts) {
    // The classic one wraps 2147483648 to -2147483648; a value that does not
    // fit is refused here instead.
    const char* cases[] = {"",     " ",  "-",   "+",    "$",     "0x",   "abc",        "1a",         "42 ",
                           "#5",   "- 5", "--5", "+-5",  "1_000", "1.0",  "$-1",        "0b101",      "0x-1",
                           "$ 5",  "0x$5", "&8", "%2",   "\n5",   "\r5",  "2147483648", "-2147483649", "4294967295",
                           "$100000000", "99999999999999999999999", "$1FFFFFFFFFFFFFFFF"};
    for (const char* text : cases) {
        // The odd starting value shows that a refused text leaves the output variable untouched.
        int32_t v = 123;
        EXPECT_FALSE(TryStrToInt(text, v)) << text;
        EXPECT_EQ(v, 123) << text;
        try {
            StrToInt(text);
            // ADD_FAILURE records the failure and lets the loop go on to the remaining texts,
            // where FAIL would leave the whole test.
            ADD_FAILURE() << text << " was accepted";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as passed, blanks and line breaks included.
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
    // Text after an embedded NUL still counts.
    EXPECT_THROW(StrToInt(std::string("5\0", 2)), EConvertError);
}

TEST(IntToStr, SignAndDigitsOnly) {
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(42), "42");
    // The lowest value has no positive counterpart in 64 bits, so negating it first and then
    // printing the digits would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

// The value is rounded to 15 significant digits, trailing zeros are dropped, and only then is the
// form chosen. That order matters for 999999999999999.88, which rounds up to 1000000000000000 and
// so prints as 1E15. 100000000000000.5 is an exact tie that half-to-even rounding would turn into
// ...000 instead of ...001. Negative zero prints without its sign.
TEST(FloatToStr, GeneralFormWith15Digits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {12345.678, "12345.678"},
        {-2.5, "-2.5"},
        // the exponent form from 1E15 on
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.88, "1E15"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1234567890123455.0, "1.23456789012346E15"},  // exact ties go away from zero
        {100000000000000.5, "100000000000001"},
        {-1.134155563088885e16, "-1.13415556308889E16"},
        {-2.5e15, "-2.5E15"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {1e300, "1E300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        // and below 0.00001
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1.2345e-5, "0.000012345"},
        {0.000099999, "0.000099999"},
        {-1e-5, "-0.00001"},
        {1e-6, "1E-6"},
        {1.5e-6, "1.5E-6"},
        {1.5e-7, "1.5E-7"},
        {1.25e-10, "1.25E-10"},
        {5e-324, "4.94065645841247E-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(FloatToStr, NonFinite) {
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "+Inf");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-Inf");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "Nan");
}

// The separator lives in settings shared by the whole program, hence a fixture instead of a plain
// TEST: a comma left behind would break later tests that expect "0.5".
TEST_F(FloatSettingsTest, FloatToStrUsesTheDecimalSeparator) {
    FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    // The configured separator replaces the point; it is not accepted beside it.
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

// In the fixed and number forms the last argument sets the decimals, and a small precision does
// not cut the digits: 1234.5678 with precision 5 still gives 1234.57, not 1234.6. In the exponent
// form precision counts significant digits (1.50 has three) and the last argument is the width of
// the exponent. The general form leaves the exponent unpadded.
TEST(FloatToStrF, PrecisionAndDigitsByForm) {
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffFixed, 5, 2), "1234.57");
    EXPECT_EQ(FloatToStrF(123456.0, TFloatFormat::ffFixed, 3, 2), "123456.00");
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffNumber, 6, 2), "1,234.57");
    EXPECT_EQ(FloatToStrF(1.5, TFloatFormat::ffExponent, 3, 2), "1.50E+00");
    EXPECT_EQ(FloatToStrF(1e20, TFloatFormat::ffGeneral, 15, 3), "1E20");
    EXPECT_EQ(FloatToStrF(1e-7, TFloatFormat::ffGeneral, 15, 2), "1E-7");
}

// The separator is passed in, so these rows do not depend on the shared settings. Blanks are
// allowed on both sides, unlike in StrToInt. A number too small for a double becomes zero, while
// one too large, such as 1e400, is refused. 9007199254740993 is 2^53+1, halfway between two
// doubles, and goes to the even one.
TEST(StrToFloat, Texts) {
    const struct {
        const char* text;
        double value;
    } good[] = {
        {"1.5", 1.5}, {" 1.5", 1.5}, {"1.5 ", 1.5}, {"1e5", 1e5}, {"1E-5", 1e-5},
        {".5", 0.5},  {"5.", 5.0},   {"+5", 5.0},   {"-5", -5.0}, {"-0.25e1", -2.5},
        {"1e-310", 1e-310}, {"1e-400", 0.0}, {"-1E-400", 0.0},
        {"9007199254740993", 9007199254740992.0}, {"0.1000000000000000055511151231257827", 0.1},
    };
    for (const auto& c : good) EXPECT_EQ(StrToFloat(c.text, '.'), c.value) << c.text;
    const char* bad[] = {"", " ", "abc", "$10", "1,5", "+-5", "--5", "1e400", "inf", "nan", "1.5x", "+",
                         "0x10", "1e", "1e+", "1.2.3", ".", "-.", "1 5", "infinity"};
    for (const char* text : bad) {
        // As with the integers, a refused text must not change the output variable.
        double v = 7;
        EXPECT_FALSE(TryStrToFloat(text, v, '.')) << text;
        EXPECT_EQ(v, 7) << text;
    }
    try {
        StrToFloat("abc", '.');
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    }
}

// Positions count from 1. A start below 1 is moved to 1 without shortening the count, so
// Copy("abc", 0, 2) gives two characters, not one.
TEST(TextRoutines, EdgesOfCopyInsertDeletePos) {
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abc", 0, 2), "ab");
    EXPECT_EQ(Copy("abc", -5, 2), "ab");
    EXPECT_EQ(Copy("abc", 5, 1), "");
    EXPECT_EQ(Copy("abc", 4, 1), "");
    EXPECT_EQ(Copy("abc", 3, 1), "c");
    EXPECT_EQ(Copy("abc", 1, -1), "");
    EXPECT_EQ(Copy("abc", 2, 10), "bc");
    // Start plus count would overflow here; the count has to be limited to the characters left, 3
    // - 2 + 1 = 2, before any sum is formed.
    EXPECT_EQ(Copy("abc", 2, std::numeric_limits<int64_t>::max()), "bc");
    EXPECT_EQ(Copy("abc", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()), "abc");
    EXPECT_EQ(Copy("", 1, 1), "");

    // Insert clamps its index at both ends: below 1 the text goes in front, past the end it is
    // appended.
    const struct {
        int64_t index;
        const char* result;
    } inserts[] = {{2, "aXbc"}, {0, "Xabc"}, {1, "Xabc"}, {-7, "Xabc"}, {3, "abXc"}, {4, "abcX"}, {10, "abcX"},
                   {std::numeric_limits<int64_t>::max(), "abcX"}, {std::numeric_limits<int64_t>::min(), "Xabc"}};
    for (const auto& c : inserts) {
        std::string s = "abc";
        Insert("X", s, c.index);
        EXPECT_EQ(s, c.result) << c.index;
    }

    // Unlike Copy and Insert, Delete does not clamp its index: a position outside the text removes
    // nothing, even when index plus count would reach into it. Only an excessive count is cut to
    // what remains.
    const struct {
        int64_t index, count;
        const char* result;
    } deletes[] = {{2, 1, "ac"},
                   {0, 1, "abc"},
                   {2, 10, "a"},
                   {1, 3, ""},
                   {3, 1, "ab"},
                   {4, 1, "abc"},
                   {2, 0, "abc"},
                   {2, -1, "abc"},
                   {2, std::numeric_limits<int64_t>::max(), "a"},
                   {std::numeric_limits<int64_t>::min(), 5, "abc"},
                   {std::numeric_limits<int64_t>::max(), 5, "abc"}};
    for (const auto& c : deletes) {
        std::string s = "abc";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.result) << c.index << "," << c.count;
    }

    // Zero means not found, and an empty search text is never found, not even in an empty string.
    EXPECT_EQ(Pos("b", "abc"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("", ""), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    EXPECT_EQ(Pos("bc", "abcbc"), 2);
}

// The plain routines fold only ASCII letters; the Ansi ones also fold high bytes, where upper and
// lower case lie 0x20 apart. F7, D7 and FF must stay as they are, so shifting the whole range
// would be wrong.
TEST(TextRoutines, CaseFolding) {
    EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");
    EXPECT_EQ(AnsiUpperCase("abc\xE9\xF7\xFF"), "ABC\xC9\xF7\xFF");
    EXPECT_EQ(AnsiLowerCase("ABC\xC9\xD7\xDE"), "abc\xE9\xD7\xFE");
    EXPECT_EQ(LowerCase("ABC\xC9"), "abc\xC9");
}

TEST(FloatMath, RoundTruncIntFrac) {
    // Round sends halves to the even neighbour (2.5 to 2, 3.5 to 4), Trunc and Int cut toward
    // zero, and Frac keeps the sign of x. 0.49999999999999994 defeats the shortcut of adding 0.5
    // and truncating, since that sum rounds to 1. The fraction of -2.7 is written as -2.7 + 2
    // because that subtraction leaves a rounding error the literal -0.7 lacks.
    const struct {
        double x;
        int64_t round, trunc;
        double intPart, frac;
    } cases[] = {
        {2.5, 2, 2, 2, 0.5},
        {3.5, 4, 3, 3, 0.5},
        {-2.5, -2, -2, -2, -0.5},
        {-3.5, -4, -3, -3, -0.5},
        {0.5, 0, 0, 0, 0.5},
        {1.5, 2, 1, 1, 0.5},
        {-0.5, 0, 0, 0, -0.5},
        {-2.7, -3, -2, -2, -2.7 + 2},
        {2.75, 3, 2, 2, 0.75},
        {-2.75, -3, -2, -2, -0.75},
        {2.4999999999999996, 2, 2, 2, 2.4999999999999996 - 2},
        {0.49999999999999994, 0, 0, 0, 0.49999999999999994},
        {4294967297.0, 4294967297, 4294967297, 4294967297.0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497, 4503599627370497.0, 0},
        {9.2e18, 9200000000000000000, 9200000000000000000, 9.2e18, 0},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
         -9223372036854775808.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.x), c.round) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
        EXPECT_EQ(Int(c.x), c.intPart) << c.x;
        EXPECT_EQ(Frac(c.x), c.frac) << c.x;
    }
    // ROUND of 2^32 + 1 keeps 1 in its low 32 bits.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(Round(4294967297.0))), 1);
}

// The range is lopsided: -2^63 is accepted in the table above, but +2^63 is refused. The highest
// int64_t becomes exactly 2^63 when converted to double, so a check of the form x <= max would let
// that value through.
TEST(FloatMath, NoSixtyFourBitResultRaises) {
    const double values[] = {9.3e18,
                             -9.3e18,
                             9223372036854775808.0,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double x : values) {
        try {
            Round(x);
            ADD_FAILURE() << "Round " << x;
        } catch (const EInvalidOp& e) {
            EXPECT_EQ(e.Message(), "Invalid floating point operation");
        }
        EXPECT_THROW(Trunc(x), EInvalidOp) << x;
    }
    // The largest double below 2^63 still fits.
    EXPECT_EQ(Trunc(9223372036854774784.0), 9223372036854774784);
    // Frac has no integer result to overflow, so NaN passes through it instead of raising. NaN
    // differs from itself, hence isnan and not EXPECT_EQ.
    EXPECT_TRUE(std::isnan(Frac(std::numeric_limits<double>::quiet_NaN())));
}
