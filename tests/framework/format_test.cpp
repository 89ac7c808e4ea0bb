// Format: expectations taken from the classic SysUtils.Format (fpc run as a
// black box), except where a comment says the classic one is not followed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/SavedFormatSettings.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Format.h"
#include "Script/framework/FormatSettings.h"

using namespace fw;

namespace {

// format is a std::string because one rejected row holds a NUL character. Rows in the table of
// refused formats leave expected empty; it is not looked at there.
struct Case {
    std::string format;
    std::vector<FormatArg> args;
    const char* expected;
};

std::string FormatCase(const Case& c) { return Format(c.format, std::span<const FormatArg>(c.args)); }

void ExpectTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(FormatCase(c), c.expected) << "format: " << c.format;
        } catch (const Exception& e) {
            ADD_FAILURE() << "format: " << c.format << " raised " << e.Message();
        }
    }
}

using FormatSettingsTest = testing_support::SavedFormatSettings;

}  // namespace

TEST(Format, IntegerDirectives) {
    // Precision is a minimum count of digits, filled with zeros; width then fills with blanks: -5
    // by %6.3d becomes -005 and then six characters. Neither cuts a longer number. An int and an
    // int64_t stay different kinds, so -1 in hexadecimal has 8 digits or 16.
    ExpectTable({
        {"%d", {5}, "5"},
        {"%d items", {3}, "3 items"},
        {"%d + %d", {1, 2}, "1 + 2"},
        {"%D", {7}, "7"},
        {"%d", {-2147483647 - 1}, "-2147483648"},
        {"%d", {int64_t{1} << 40}, "1099511627776"},
        {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"%.3d", {5}, "005"},
        {"%.3d", {-5}, "-005"},  // the sign does not count as a digit
        {"%6.3d", {-5}, "  -005"},
        {"%.3d", {12345}, "12345"},
        {"%.0d", {0}, "0"},
        {"%.d|", {5}, "5|"},
        {"%u", {-1}, "4294967295"},  // an Integer is its 32-bit pattern
        {"%u", {int64_t{-1}}, "18446744073709551615"},
        {"%.3u", {7}, "007"},
        {"%x", {255}, "FF"},
        {"%X", {255}, "FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"%x", {int64_t{1} << 40}, "10000000000"},
        {"%.4x", {255}, "00FF"},
        {"%.3x", {-1}, "FFFFFFFF"},
        {"%8.3x|", {255}, "     0FF|"},
        {"%-8.3x|", {255}, "0FF     |"},
    });
}

TEST(Format, WidthIndexAndStar) {
    // A star takes the next argument, in the order index, width, precision, value. "%1:*d" with 4,
    // 5, 6 starts at argument 1: width 5, value 6. "%*:d" with 1, 5, 6 reads its index from
    // argument 0 and shows argument 1, the 5.
    ExpectTable({
        {"%5d|", {5}, "    5|"},
        {"%-5d|", {5}, "5    |"},
        {"%010d|", {42}, "        42|"},  // a leading 0 is part of the width, not a fill
        {"%-10.4d|", {42}, "0042      |"},
        {"%2d|", {12345}, "12345|"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},  // the next directive goes on after the index
        {"%0:s %s", {"a", "b", "c"}, "a b"},
        {"%:d", {5}, "5"},
        {"%*d|", {5, 3}, "    3|"},
        {"%-*d|", {5, 3}, "3    |"},
        {"%*d|", {-5, 3}, "    3|"},  // a negative width counts by its size
        {"%.*f|", {3, 3.14159}, "3.142|"},
        {"%*.*f|", {8, 3, 3.14159}, "   3.142|"},
        {"%.*d|", {-2, 3}, "3|"},  // a negative precision is none
        {"%*.*s|", {5, 1, "abc"}, "    a|"},
        {"%1:*d|", {4, 5, 6}, "    6|"},
        {"%*:d|", {1, 5, 6}, "5|"},
    });
}

TEST(Format, Strings) {
    // For text the precision cuts, and it does so before the width fills: "%5.1s" of abc is an a
    // after four blanks. A missing number after the dot counts as 0, and a char is a text of one
    // character.
    ExpectTable({
        {"%s", {"abc"}, "abc"},
        {"%S", {"a"}, "a"},
        {"%s", {'c'}, "c"},
        {"%5s|", {'c'}, "    c|"},
        {"%.2s", {"abc"}, "ab"},
        {"%.0s|", {"abc"}, "|"},
        {"%.s|", {"abc"}, "|"},
        {"%5s|", {"abc"}, "  abc|"},
        {"%-5s|", {"abc"}, "abc  |"},
        {"%5.1s|", {"abc"}, "    a|"},
        {"%s", {""}, ""},
        {"%s", {"\xC8x"}, "\xC8x"},
        {"%s=%d", {std::string("key"), 1}, "key=1"},
    });
    // Embedded NULs are text like any other.
    const std::string withNul("a\0b", 3);
    // Both lengths are given by hand, as a literal read as a C string would end at the NUL.
    EXPECT_EQ(Format("[%s]", {withNul}), std::string("[a\0b]", 5));
}

TEST(Format, PercentSigns) {
    // %% takes no argument but may have a width, as in "%5%". In "%%%" the first two make the sign
    // and the third is the lone one at the end.
    ExpectTable({
        {"%%", {}, "%"},
        {"a%%b%%", {}, "a%b%"},
        {"%d%%", {5}, "5%"},
        {"100%", {}, "100"},  // a lone '%' at the end is dropped, as in the classic one
        {"%", {1}, ""},
        {"%%%", {}, "%"},
        {"%5%|", {}, "    %|"},
        {"%-%|", {}, "%|"},
        {"x", {1, 2}, "x"},  // arguments left over are ignored
        {"", {}, ""},
    });
}

TEST(Format, Exponent) {
    // Precision counts significant digits, not decimals: 15 by default, so 1234.5 has 14 after the
    // point, and %.3e gives 1.23E+003. Rounding may carry into the exponent: 9.9995 to three
    // digits is 10.0, written 1.00E+001. Ties go away from zero, as 125 to two digits gives
    // 1.3E+002.
    ExpectTable({
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%E", {-1234.5}, "-1.23450000000000E+003"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%e", {-0.0}, "0.00000000000000E+000"},
        {"%e", {1e300}, "1.00000000000000E+300"},
        {"%e", {1e-300}, "1.00000000000000E-300"},
        {"%e", {1e-5}, "1.00000000000000E-005"},
        {"%e", {1.0 / 3}, "3.33333333333333E-001"},
        {"%e", {1.7976931348623157e308}, "1.79769313486232E+308"},
        {"%e", {5e-324}, "4.94065645841247E-324"},
        {"%.3e", {1234.5}, "1.23E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%.5e", {1234.5}, "1.2345E+003"},
        {"%.0e", {1234.5}, "1.2E+003"},  // at least two digits
        {"%.1e", {1234.5}, "1.2E+003"},
        {"%.0e", {9.99}, "1.0E+001"},
        {"%.3e", {9.9999}, "1.00E+001"},
        {"%.3e", {9.9995}, "1.00E+001"},
        {"%.4e", {1.2345}, "1.234E+000"},  // 1.23449999999999993
        {"%.2e", {125.0}, "1.3E+002"},     // an exact tie
        {"%.2e", {135.0}, "1.4E+002"},
        {"%.3e", {1.0625}, "1.06E+000"},
        {"%.16e", {1234.5}, "1.234500000000000E+003"},
        {"%.20e", {1234.5}, "1.2345000000000000E+003"},  // at most 17 digits
        {"%.17e", {1.0 / 3}, "3.3333333333333331E-001"},
        {"%-9.3e|", {1.0}, "1.00E+000|"},
        {"%24e|", {1.0}, "   1.00000000000000E+000|"},
    });
}

TEST(Format, Fixed) {
    // Precision is the number of decimals here, 2 by default, and large values are written out
    // without an exponent. Rounding looks at the stored double: 1.005 lies just below the tie and
    // gives 1.00, 0.005 just above it and gives 0.01. The sign is settled after rounding, so
    // -0.001 loses it and -0.005 keeps it.
    ExpectTable({
        {"%f", {1234.5}, "1234.50"},
        {"%f", {-0.001}, "0.00"},  // a value that rounds to zero has no sign
        {"%.0f", {-0.4}, "0"},
        {"%.1f", {-0.04}, "0.0"},
        {"%.0f", {2.5}, "3"},  // exact ties go away from zero
        {"%.0f", {3.5}, "4"},
        {"%.0f", {0.5}, "1"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {1.125}, "1.13"},
        {"%.2f", {-1.375}, "-1.38"},
        {"%.1f", {0.25}, "0.3"},
        {"%.1f", {0.05}, "0.1"},  // otherwise the binary value decides: 0.05000000000000000277
        {"%.1f", {0.15}, "0.1"},  // 0.14999999999999999445
        {"%.1f", {0.35}, "0.3"},
        {"%.2f", {1.005}, "1.00"},
        {"%.2f", {2.675}, "2.67"},
        {"%.2f", {-0.005}, "-0.01"},
        {"%.4f", {-1.00005}, "-1.0001"},
        {"%.0f", {4503599627370497.0}, "4503599627370497"},
        {"%.0f", {1e22}, "10000000000000000000000"},
        {"%.f|", {1.5}, "2|"},
        {"%.20f", {1.25}, "1.250000000000000000"},  // at most 18 decimals
        {"%.18f", {1.0 / 3}, "0.333333333333333315"},  // beyond 15 digits, the exact value
        {"%.18f", {1.1}, "1.100000000000000089"},
        {"%.18f", {123.456}, "123.456000000000003070"},
        {"%.12f", {12345678.123456789}, "12345678.123456789181"},
        {"%.5f", {1e-20}, "0.00000"},
        {"%f", {1e15}, "1000000000000000.00"},
        {"%f", {1e20}, "100000000000000000000.00"},
        {"%f", {-1e21}, "-1000000000000000000000.00"},
        {"%f", {0.999}, "1.00"},
        {"%f", {9.999}, "10.00"},
        {"%10.3f|", {-3.14159}, "    -3.142|"},
    });
}

TEST(Format, General) {
    // Precision counts significant digits, 15 by default, and trailing zeros are dropped, so 0.1 +
    // 0.2 shows 0.3. The exponent form begins when the rounded number needs more digits before the
    // point than the precision: 1e14 has 15 and stays plain, 1e15 has 16. With %.3g, 99.95 rounds
    // to 100, which fits; with %.5g, 99999.5 rounds to 100000, which does not, and gives 1E5. On
    // the small side 0.00001 is plain and 1.5e-6 is not.
    ExpectTable({
        {"%g", {1234.5}, "1234.5"},
        {"%g", {0.1}, "0.1"},
        {"%g", {0.1 + 0.2}, "0.3"},
        {"%g", {100.0}, "100"},
        {"%g", {0.0}, "0"},
        {"%g", {-0.0}, "0"},
        {"%g", {1e20}, "1E20"},
        {"%g", {1e15}, "1E15"},  // the exponent form from the precision on
        {"%g", {1e14}, "100000000000000"},
        {"%g", {123456789012345678.0}, "1.23456789012346E17"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {0.00001}, "0.00001"},
        {"%g", {1.5e-6}, "1.5E-6"},
        {"%g", {-1.5e-7}, "-1.5E-7"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%g", {5e-324}, "4.94065645841247E-324"},
        {"%.3g", {1234.5}, "1.23E3"},
        {"%.3g", {0.00012345}, "0.000123"},
        {"%.3g", {99.95}, "100"},
        {"%.4g", {1234.5}, "1235"},
        {"%.4g", {1.0625}, "1.063"},
        {"%.2g", {0.125}, "0.13"},
        {"%.15g", {1.134155563088885e16}, "1.13415556308889E16"},
        {"%.5g", {123456.0}, "1.2346E5"},
        {"%.5g", {99999.5}, "1E5"},
        {"%.1g", {1234.5}, "1.2E3"},  // at least two digits
        {"%.20g", {1.0 / 3}, "0.33333333333333331"},
        {"%10g|", {1.5}, "       1.5|"},
    });
}

TEST_F(FormatSettingsTest, NumberAndCurrency) {
    // Grouping is done on the rounded number: 999.5 becomes 1000 and then 1,000. The brackets of a
    // negative amount go by the rounded value too, so -0.001 is $0.00.
    ExpectTable({
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%n", {-1234567.891}, "-1,234,567.89"},
        {"%.0n", {1234567.891}, "1,234,568"},
        {"%.0n", {999.5}, "1,000"},
        {"%n", {123.0}, "123.00"},
        {"%n", {0.5}, "0.50"},
        {"%n", {-0.001}, "0.00"},
        {"%.1n", {-999.99}, "-1,000.0"},
        {"%n", {1e20}, "100,000,000,000,000,000,000.00"},
        {"%15n|", {1234.5}, "       1,234.50|"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-1234.5}, "($1,234.50)"},
        {"%.3m", {-1234.5}, "($1,234.500)"},
        {"%.0m", {1234.5}, "$1,235"},
        {"%m", {-0.001}, "$0.00"},
    });
    // CurrencyDecimals counts for an %m without a precision; the %.3m above sets its own.
    FormatSettings().CurrencyDecimals = 0;
    EXPECT_EQ(Format("%m", {1234.5}), "$1,235");

    // The index is the value of the setting: CurrencyFormat for the first table, NegCurrFormat for
    // the second.
    const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    const char* negative[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$",
                              "1.50-$",  "1.50$-", "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-",
                              "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    FormatSettings().CurrencyDecimals = 2;
    for (uint8_t f = 0; f < 4; ++f) {
        FormatSettings().CurrencyFormat = f;
        EXPECT_EQ(Format("%m", {1.5}), positive[f]) << "CurrencyFormat " << int(f);
    }
    for (uint8_t f = 0; f < 16; ++f) {
        // CurrencyFormat is still 3 from the loop before, yet the $ moves with NegCurrFormat:
        // negative amounts go by that setting alone.
        FormatSettings().NegCurrFormat = f;
        EXPECT_EQ(Format("%m", {-1.5}), negative[f]) << "NegCurrFormat " << int(f);
    }
}

TEST_F(FormatSettingsTest, SeparatorsFromSettings) {
    // The two separators change places, so a mix-up inside %n would show. %e and %g take the
    // decimal separator as well, and CurrencyFormat 3 puts the string after the amount and a
    // blank.
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    FormatSettings().CurrencyString = "EUR";
    FormatSettings().CurrencyFormat = 3;
    ExpectTable({
        {"%n", {1234567.5}, "1.234.567,50"},
        {"%f", {1.5}, "1,50"},
        {"%e", {1.5}, "1,50000000000000E+000"},
        {"%g", {1.5e-7}, "1,5E-7"},
        {"%m", {1234.5}, "1.234,50 EUR"},
    });
}

TEST(Format, NonFiniteFloats) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Default decimals and the currency sign do not touch these words, so %m adds no $ to Nan; the
    // width still applies.
    ExpectTable({
        {"%f", {inf}, "+Inf"},
        {"%e", {-inf}, "-Inf"},
        {"%g", {nan}, "Nan"},
        {"%n", {inf}, "+Inf"},
        {"%m", {nan}, "Nan"},
        {"%6f|", {nan}, "   Nan|"},
    });
}

TEST(Format, PointerHasOneDigitPerNibble) {
    // Two hexadecimal digits for each byte of a pointer, with leading zeros; a null pointer is a
    // row of zeros, not a word.
    const std::string expected = sizeof(void*) == 8 ? "00000000000000FF" : "000000FF";
    EXPECT_EQ(Format("%p", {reinterpret_cast<const void*>(uintptr_t{255})}), expected);
    EXPECT_EQ(Format("%p", {static_cast<const void*>(nullptr)}), std::string(2 * sizeof(void*), '0'));
}

TEST(Format, RejectsWhatDoesNotFit) {
    // Kinds are not converted: an int is refused by %f, a double by %d and a bool by both %d and
    // %s. "%*d" with one argument fails because the star uses it up. 2147483648 is one more than a
    // 32-bit int holds, and a width passed as an argument is held to a limit as well.
    const std::vector<Case> bad = {
        // arguments that do not suit the directive
        {"%d", {"x"}, ""},
        {"%d", {1.5}, ""},
        {"%x", {1.5}, ""},
        {"%f", {1}, ""},
        {"%e", {"1"}, ""},
        {"%s", {1}, ""},
        {"%s", {true}, ""},
        {"%d", {true}, ""},
        {"%d", {'c'}, ""},
        {"%p", {1}, ""},
        {"%*d", {1.5, 3}, ""},
        {"%*s", {"a", "b"}, ""},
        // arguments that run out
        {"%d", {}, ""},
        {"%d %d", {1}, ""},
        {"%s %s", {"a"}, ""},
        {"%3:d", {1, 2}, ""},
        {"%0:s", {}, ""},
        {"%*d", {5}, ""},
        // malformed directives
        {"%5", {1}, ""},
        {"%-", {1}, ""},
        {"%.", {1}, ""},
        {"%1:", {1}, ""},
        {"%y", {1}, ""},
        {"%i", {1}, ""},
        {"% d", {1}, ""},
        {"%+d", {1}, ""},
        {"%5-s", {"a"}, ""},
        {"%--5s", {"a"}, ""},
        {"%5.2.1s", {"a"}, ""},
        {std::string("%\0d", 3), {1}, ""},
        // widths that would allocate without bound
        {"%99999999999d", {1}, ""},
        {"%2147483648d", {1}, ""},
        {"%.99999999999d", {1}, ""},
        {"%*d", {int64_t{1} << 40, 1}, ""},
        {"%99999999999999999999999:d", {1}, ""},
    };
    for (const Case& c : bad) {
        try {
            const std::string got = FormatCase(c);
            ADD_FAILURE() << "format: " << c.format << " gave [" << got << "]";
        } catch (const EConvertError& e) {
            // The comparison is between std::string values, so the format with the NUL inside is
            // checked to its end.
            EXPECT_EQ(e.Message(), std::string("Format '") + c.format + "' invalid or incompatible with argument");
        }
    }
}

TEST(Format, MessageCarriesTheWholeFormat) {
    try {
        // The first directive fits and the second has no argument left; the message quotes the
        // format from its start, not just the part that failed.
        Format("a=%d, b=%d", {1});
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Format 'a=%d, b=%d' invalid or incompatible with argument");
    }
}

TEST(Format, ExceptionsFormatTheirMessage) {
    EXPECT_EQ(Exception("Variable %s is not defined.", {"X"}).Message(), "Variable X is not defined.");
    EXPECT_EQ(Exception("at argument %d", {3}).Message(), "at argument 3");
}

TEST(Format, LongOutputs) {
    const std::string big(100000, 'x');
    EXPECT_EQ(Format("%s%s", {big, big}).size(), 200000u);
    EXPECT_EQ(Format("%1000000d", {1}).size(), 1000000u);
    EXPECT_EQ(Format("%.1000d", {-1}).size(), 1001u);
    // 1e308 has 309 digits before the point; the separator and two decimals add 3.
    EXPECT_EQ(Format("%f", {1e308}).size(), 309u + 3u);
}
