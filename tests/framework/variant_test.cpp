/*
 * Exercises variant values through their public functions: what each factory stores, how copies
 * share a payload until one is written, how arrays are bounded and resized, and how values convert
 * to integer, real, boolean and text. Sharing is observed through addresses: a test takes a
 * pointer to the payload, writes through one holder and checks which holder still has the old
 * pointer. Failing calls are checked by exception class and, in most tables, by exact message. The
 * decimal separator is the one process-wide setting changed here, so tests that need another one
 * run in a fixture that puts it back.
 */
#include "support/Messages.h"
#include "Script/framework/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Script/framework/Exception.h"
#include "Script/framework/FormatSettings.h"

using namespace fw;

using testing_support::MessageOf;

namespace {

// Restores the process-wide settings a test changes.
class DecimalComma : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the next line overwrites it, or TearDown would put the comma back
        // and later tests in this process would fail to parse "2.5".
        saved_ = FormatSettings().DecimalSeparator;
        FormatSettings().DecimalSeparator = ',';
    }
    // GoogleTest calls this after a failed assertion too, so a failing test does not leave the
    // comma behind.
    void TearDown() override { FormatSettings().DecimalSeparator = saved_; }

private:
    char saved_ = '.';
};


// Builds a zero-based array of integer elements. The upper bound is inclusive, hence size minus
// one: {1, 2} gives bounds 0..1.
Variant IntArray(std::initializer_list<int32_t> values) {
    Variant a = VarArrayCreate(0, static_cast<int32_t>(values.size()) - 1, varVariant);
    int32_t i = 0;
    for (int32_t v : values) VarArrayPut(a, Variant::FromInt(v), i++);
    return a;
}

}  // namespace

TEST(Variant, EveryConstructionCarriesItsTypeCodeAndPayload) {
    EXPECT_EQ(VarType(Variant()), varEmpty);
    EXPECT_EQ(VarType(Variant::Null()), varNull);

    Variant s = Variant::FromSmallint(-32768);
    // The codes from here on are written as plain numbers, so that renumbering a constant fails
    // the test instead of passing unnoticed.
    EXPECT_EQ(VarType(s), 2);
    EXPECT_EQ(s.SmallintValue(), -32768);

    Variant i = Variant::FromInt(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(VarType(i), 3);
    EXPECT_EQ(i.IntValue(), std::numeric_limits<int32_t>::min());

    Variant f = Variant::FromSingle(1.5f);
    EXPECT_EQ(VarType(f), 4);
    EXPECT_EQ(f.SingleValue(), 1.5f);

    Variant d = Variant::FromDouble(-0.25);
    EXPECT_EQ(VarType(d), 5);
    EXPECT_EQ(d.DoubleValue(), -0.25);

    // Currency is an integer count of ten-thousandths: 12345 stands for 1.2345, which is how
    // ToText below prints it.
    Variant c = Variant::FromCurrencyScaled(12345);
    EXPECT_EQ(VarType(c), 6);
    EXPECT_EQ(c.CurrencyScaled(), 12345);

    // A date is held as a double and read back through DoubleValue; its fraction has to survive.
    Variant t = Variant::FromDate(36526.5);
    EXPECT_EQ(VarType(t), 7);
    EXPECT_EQ(t.DoubleValue(), 36526.5);

    Variant w = Variant::FromWide(u"wide");
    EXPECT_EQ(VarType(w), 8);
    EXPECT_EQ(w.WideValue(), u"wide");

    Variant b = Variant::FromBool(true);
    EXPECT_EQ(VarType(b), 11);
    EXPECT_TRUE(b.BoolValue());

    Variant y = Variant::FromByte(255);
    EXPECT_EQ(VarType(y), 17);
    EXPECT_EQ(y.ByteValue(), 255);

    Variant str = VarFromLStr("text");
    EXPECT_EQ(VarType(str), 256);
    EXPECT_EQ(str.StringValue(), "text");

    Variant a = VarArrayCreate(0, 2, varVariant);
    // The element code 12 (varVariant) combined with the array flag 0x2000.
    EXPECT_EQ(VarType(a), 0x200C);
    EXPECT_TRUE(a.IsArray());
    EXPECT_FALSE(str.IsArray());
}

TEST(Variant, TypeNamesAndNumericCodes) {
    EXPECT_EQ(VarTypeName(varEmpty), "Empty");
    EXPECT_EQ(VarTypeName(varOleStr), "OleStr");
    EXPECT_EQ(VarTypeName(varString), "String");
    EXPECT_EQ(VarTypeName(varArray | varVariant), "Array Variant");
    EXPECT_EQ(VarTypeName(0x0FFF), "Unknown");

    for (Variant v : {Variant::FromSmallint(1), Variant::FromInt(1), Variant::FromByte(1), Variant::FromSingle(1),
                      Variant::FromDouble(1), Variant::FromCurrencyScaled(1)})
        EXPECT_TRUE(VarIsNumeric(v)) << VarType(v);
    // The type decides, not the content or the convertibility: the text "1", a boolean and a date
    // all convert with VarToInt, yet none counts as numeric.
    for (Variant v : {Variant(), Variant::Null(), Variant::FromBool(true), VarFromLStr("1"), Variant::FromDate(1),
                      VarArrayCreate(0, 0, varVariant)})
        EXPECT_FALSE(VarIsNumeric(v)) << VarType(v);
}

TEST(Variant, SetIntAndClearReleaseAString) {
    Variant v = VarFromLStr("a string that lives on the heap");
    // SetInt replaces a payload that owns memory. The assertions see only the new type and value;
    // a string left behind would show up under a leak checker.
    v.SetInt(7);
    EXPECT_EQ(VarType(v), varInteger);
    EXPECT_EQ(v.IntValue(), 7);
    v = VarFromLStr("again");
    VarClear(v);
    EXPECT_TRUE(v.IsEmpty());
}

TEST(Variant, StringCopiesShareUntilWrittenThenAreIndependent) {
    Variant a = VarFromLStr("hello");
    Variant b = a;
    // Equal addresses mean that the copy took a share of the payload and no characters were
    // duplicated.
    EXPECT_EQ(&a.StringValue(), &b.StringValue());
    // MutableString has to give b its own string first, because a still holds the shared one.
    b.MutableString() += " world";
    EXPECT_EQ(a.StringValue(), "hello");
    EXPECT_EQ(b.StringValue(), "hello world");
    EXPECT_NE(&a.StringValue(), &b.StringValue());

    // The sole owner writes in place.
    const std::string* before = &a.StringValue();
    // b left the shared string at its own write, so a is its only holder again and "hello" becomes
    // "jello" at the same address.
    a.MutableString()[0] = 'j';
    EXPECT_EQ(&a.StringValue(), before);
    EXPECT_EQ(a.StringValue(), "jello");
}

TEST(Variant, NestedArraysAreCopiedWholeOnWrite) {
    Variant inner = IntArray({1, 2});
    Variant outer = VarArrayCreate(0, 1, varVariant);
    VarArrayPut(outer, inner, 0);
    VarArrayPut(outer, VarFromLStr("s"), 1);

    Variant copy;
    VarCopy(copy, outer);
    // Changing a nested element takes three steps: get the inner array, write to it, put it back.
    // innerCopy is a value of its own, so copy does not see the 99 until the put.
    Variant innerCopy = VarArrayGet(copy, 0);
    VarArrayPut(innerCopy, Variant::FromInt(99), 1);
    VarArrayPut(copy, innerCopy, 0);

    // The 99 may be reached through copy only. outer and inner shared the same inner buffer, and
    // both must still read 2.
    EXPECT_EQ(VarArrayRef(VarArrayRef(outer, 0), 1).IntValue(), 2);
    EXPECT_EQ(VarArrayRef(VarArrayRef(copy, 0), 1).IntValue(), 99);
    EXPECT_EQ(VarArrayRef(inner, 1).IntValue(), 2);
    EXPECT_EQ(VarArrayRef(copy, 1).StringValue(), "s");
}

TEST(Variant, CopyingAMillionElementArrayAndWritingAnUnsharedOneDoNotCopy) {
    Variant big = VarArrayCreate(0, 999999, varVariant);
    // Serves as the identity of the buffer. It stays valid to the end of the test because big
    // never gives the buffer up.
    const detail::ArrayBuffer* buffer = &big.ArrayValue();

    Variant copy = big;
    EXPECT_EQ(&copy.ArrayValue(), buffer);

    // Writing through a shared value unshares only the writer.
    VarArrayPut(copy, Variant::FromInt(1), 500000);
    EXPECT_NE(&copy.ArrayValue(), buffer);
    EXPECT_EQ(&big.ArrayValue(), buffer);
    // The write landed in copy's new buffer, so the same index in big is still untouched.
    EXPECT_TRUE(VarArrayRef(big, 500000).IsEmpty());

    // Now each is the sole owner of its buffer: writes happen in place.
    const detail::ArrayBuffer* copyBuffer = &copy.ArrayValue();
    VarArrayPut(copy, Variant::FromInt(2), 0);
    VarArrayPut(big, Variant::FromInt(3), 999999);
    EXPECT_EQ(&copy.ArrayValue(), copyBuffer);
    EXPECT_EQ(&big.ArrayValue(), buffer);
    // Checks one level deeper: the element storage was not reallocated either.
    EXPECT_EQ(&big.ArrayValue().elements[0], &buffer->elements[0]);
}

TEST(Variant, ArrayBoundsGetPutAndRedim) {
    Variant a = VarArrayCreate(0, 2, varVariant);
    // The second argument is the dimension, counted from 1. Dimension 1 is the only one; 0 and 2
    // raise, as ArrayMisuseRaises shows.
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);
    EXPECT_TRUE(VarArrayGet(a, 2).IsEmpty());

    VarArrayPut(a, Variant::FromInt(10), 0);
    VarArrayPut(a, VarFromLStr("x"), 2);
    // The argument is the new inclusive upper bound, so three elements become five. Elements 0 to
    // 2 keep their values and the added ones are empty.
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(VarArrayGet(a, 0).IntValue(), 10);
    EXPECT_EQ(VarArrayGet(a, 2).StringValue(), "x");
    EXPECT_TRUE(VarArrayGet(a, 4).IsEmpty());

    // A second holder makes the next resize work on a shared buffer: a shrinks to one element
    // while before keeps its five.
    Variant before = a;
    VarArrayRedim(a, 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(before, 1), 4);

    // An upper bound one below the lower bound is the empty array. It is the smallest bound
    // accepted; anything lower raises.
    VarArrayRedim(a, -1);
    EXPECT_EQ(VarArrayHighBound(a, 1), -1);
    EXPECT_EQ(a.ArrayValue().elements.size(), 0u);

    Variant shifted = VarArrayCreate(5, 6, varVariant);
    // Indices count from the lower bound, so with bounds 5..6 index 6 is the second and last
    // element.
    VarArrayPut(shifted, Variant::FromInt(6), 6);
    EXPECT_EQ(VarArrayLowBound(shifted, 1), 5);
    EXPECT_EQ(VarArrayGet(shifted, 6).IntValue(), 6);

    // One element at the very top of the index range. Working out the upper bound as low + count
    // in 32 bits would overflow on 2147483647 + 1.
    Variant top = VarArrayCreate(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), varVariant);
    EXPECT_EQ(VarArrayHighBound(top, 1), std::numeric_limits<int32_t>::max());
}

TEST(Variant, ArrayMisuseRaises) {
    Variant a = VarArrayCreate(0, 2, varVariant);
    const std::string outOfBounds = "Variant array index out of bounds";
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayGet(a, 3); }), outOfBounds);
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayGet(a, -1); }), outOfBounds);
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayPut(a, Variant(), 3); }), outOfBounds);
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayRef(a, std::numeric_limits<int32_t>::min()); }), outOfBounds);
    Variant lowered = VarArrayCreate(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1,
                                     varVariant);
    // The distance from the lower bound is 2147483647 + 2147483648 = 4294967295. In 32 bits that
    // wraps to -1, so the bounds check needs wider arithmetic.
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayGet(lowered, std::numeric_limits<int32_t>::max()); }),
              outOfBounds);

    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayHighBound(a, 2); }), "Variant array dimension out of bounds");
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayLowBound(a, 0); }), "Variant array dimension out of bounds");

    // 0..-1 would still be the empty array; -2 is one too low.
    EXPECT_EQ(MessageOf<ERangeError>([] { VarArrayCreate(0, -2, varVariant); }),
              "Invalid variant array bounds (0..-2)");
    // These bounds ask for 2147483648 elements, one more than a 32-bit signed count can hold. The
    // call has to fail before it allocates.
    EXPECT_EQ(MessageOf<ERangeError>([] { VarArrayCreate(0, std::numeric_limits<int32_t>::max(), varVariant); }),
              "Invalid variant array bounds (0..2147483647)");
    EXPECT_EQ(MessageOf<ERangeError>([&] { VarArrayRedim(a, -5); }), "Invalid variant array bounds (0..-5)");
    // A refused resize leaves the array as it was.
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);

    // Using a value of the wrong type raises EInvalidOperation, while a bad index, dimension or
    // bound on a real array raises ERangeError.
    Variant notArray = Variant::FromInt(1);
    const std::string notAnArray = "Variant is not an array";
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { VarArrayGet(notArray, 0); }), notAnArray);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { VarArrayPut(notArray, Variant(), 0); }), notAnArray);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { VarArrayRedim(notArray, 3); }), notAnArray);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { VarArrayHighBound(notArray, 1); }), notAnArray);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { VarArrayLowBound(Variant(), 1); }), notAnArray);
}

TEST(Variant, StoringAnArrayIntoItsOwnElementStoresASnapshot) {
    Variant a = IntArray({1, 2});
    // a is source and target at once. The value stored is the array as it was before the write, so
    // a becomes [[1, 2], 2].
    VarArrayPut(a, a, 0);
    const Variant& inner = VarArrayRef(a, 0);
    ASSERT_TRUE(inner.IsArray());
    EXPECT_EQ(VarArrayRef(inner, 0).IntValue(), 1);
    EXPECT_EQ(VarArrayRef(inner, 1).IntValue(), 2);

    // Again, now that element 0 already holds an array; no cycle may form
    // (the leak checker would report one).
    VarArrayPut(a, a, 0);
    // Taken anew because the put above wrote to a, and the reference inner pointed into it. a is
    // now [[[1, 2], 2], 2], so two steps through element 0 lead to [1, 2].
    const Variant& snapshot = VarArrayRef(a, 0);
    ASSERT_TRUE(VarArrayRef(snapshot, 0).IsArray());
    EXPECT_EQ(VarArrayRef(VarArrayRef(snapshot, 0), 0).IntValue(), 1);
    EXPECT_EQ(VarArrayRef(snapshot, 1).IntValue(), 2);
}

// Arrays nested far deeper than recursion could follow are copied, resized,
// compared and released without walking the nesting on the stack.
TEST(Variant, DeeplyNestedArraysAreReleasedWithoutRecursion) {
    const int depth = 1000000;
    Variant a = VarArrayCreate(0, 1, varVariant);
    // Each pass stores the whole array in its own element 0 and so adds one level. After the loop,
    // depth + 1 arrays lie one inside the other.
    for (int i = 0; i < depth; ++i) VarArrayPut(a, a, 0);
    Variant copy = a;
    VarArrayPut(copy, VarFromInt(1), 1);  // unshares one level only
    Variant kept = VarArrayRef(a, 0);     // a buffer with another holder stays
    // Conversion refuses an array by its type and so has no need to descend into it.
    EXPECT_THROW(VarToStr(a), EConvertError);
    // Releases the outermost buffer only: copy and kept still hold the array nested in element 0.
    a.Clear();
    ASSERT_TRUE(VarArrayRef(copy, 0).IsArray());
    VarArrayRedim(copy, -1);  // drops the nested element
    EXPECT_EQ(VarArrayHighBound(copy, 1), -1);
    int levels = 0;
    // kept started one level below a, which leaves depth arrays to count. The walk ends at the
    // innermost one, whose element 0 is empty.
    for (const Variant* v = &kept; v->IsArray(); v = &VarArrayRef(*v, 0)) ++levels;
    EXPECT_EQ(levels, depth);
    // kept is the last holder, so this assignment releases the million nested buffers in one go.
    // Releasing them by recursion would exhaust the stack.
    kept = VarFromInt(0);
}

TEST(Variant, AssigningAnElementOverItsOwnArray) {
    // The array is held only by the value being overwritten: the element must
    // survive the release of its array.
    Variant a = VarArrayCreate(0, 1, varVariant);
    VarArrayPut(a, VarFromLStr("only the element survives"), 1);
    // The right side is a reference into the buffer that this assignment gives up, so the value
    // must be secured before the old array is released.
    a = VarArrayRef(a, 1);
    EXPECT_EQ(VarType(a), varString);
    EXPECT_EQ(a.StringValue(), "only the element survives");

    Variant b = VarArrayCreate(0, 0, varVariant);
    VarArrayPut(b, IntArray({4, 5}), 0);
    // The same overlap for move assignment: b goes from [[4, 5]] to [4, 5], taking the payload out
    // of an array that dies in the same step.
    b = std::move(b.MutableArray().elements[0]);
    ASSERT_TRUE(b.IsArray());
    EXPECT_EQ(VarArrayRef(b, 1).IntValue(), 5);

    Variant c = VarArrayCreate(0, 0, varVariant);
    VarArrayPut(c, VarFromLStr("copied"), 0);
    VarCopy(c, VarArrayRef(c, 0));
    EXPECT_EQ(c.StringValue(), "copied");
}

TEST(Variant, MoveAndSelfAssignment) {
    Variant a = VarFromLStr("moved");
    Variant b = std::move(a);
    EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(b.StringValue(), "moved");

    Variant c = IntArray({1});
    // The target holds an array and the source a string, so the move has to drop a payload of
    // another kind.
    c = std::move(b);
    EXPECT_EQ(c.StringValue(), "moved");
    EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move)

    // Going through a reference gives a true self-assignment without the compiler warning that c =
    // c draws. The self-move matters most: a move normally empties its source, which here is the
    // target as well.
    Variant& self = c;
    c = self;
    EXPECT_EQ(c.StringValue(), "moved");
    c = std::move(self);
    EXPECT_EQ(c.StringValue(), "moved");
}

TEST(Variant, ToInt) {
    struct Case {
        Variant value;
        int32_t expected;
    };
    // Fractions are rounded before the range is checked, which is why 2147483647.4 still fits.
    // True converts to -1, a leading $ marks hexadecimal ($10 is 16), and text with a fraction is
    // rounded like a double.
    const std::vector<Case> cases = {
        {Variant(), 0},
        {Variant::FromSmallint(-5), -5},
        {Variant::FromByte(200), 200},
        {Variant::FromBool(true), -1},
        {Variant::FromBool(false), 0},
        {Variant::FromDouble(2.5), 2},  // half to even, as the classic cast rounds
        {Variant::FromDouble(3.5), 4},
        {Variant::FromDouble(-2.5), -2},
        {Variant::FromDouble(2147483647.4), 2147483647},
        {Variant::FromDouble(-2147483648.4), std::numeric_limits<int32_t>::min()},
        {Variant::FromSingle(-1.75f), -2},
        {Variant::FromCurrencyScaled(15000), 2},  // 1.5
        {Variant::FromDate(2.25), 2},
        {VarFromLStr("42"), 42},
        {VarFromLStr(" -17"), -17},
        {VarFromLStr("$10"), 16},
        {VarFromLStr("2.5"), 2},
        {Variant::FromWide(u"123"), 123},
    };
    for (const auto& c : cases) EXPECT_EQ(VarToInt(c.value), c.expected) << VarTypeName(VarType(c.value));
}

TEST(Variant, ToIntFailures) {
    struct Case {
        Variant value;
        std::string message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483647.5 rounds to 2147483648 and -2147483648.6 to -2147483649, each just outside the
    // range. The message names the type of the source, so "1e20" is reported as String. Empty text
    // fails, although an empty variant converts to 0.
    const std::vector<Case> cases = {
        {Variant::FromDouble(2147483647.5), "Could not convert variant of type (Double) into type (Integer)"},
        {Variant::FromDouble(-2147483648.6), "Could not convert variant of type (Double) into type (Integer)"},
        {Variant::FromDouble(1e300), "Could not convert variant of type (Double) into type (Integer)"},
        {Variant::FromDouble(inf), "Could not convert variant of type (Double) into type (Integer)"},
        {Variant::FromDouble(std::nan("")), "Could not convert variant of type (Double) into type (Integer)"},
        {Variant::FromSingle(3e9f), "Could not convert variant of type (Single) into type (Integer)"},
        {Variant::FromCurrencyScaled(std::numeric_limits<int64_t>::max()),
         "Could not convert variant of type (Currency) into type (Integer)"},
        {VarFromLStr("abc"), "Could not convert variant of type (String) into type (Integer)"},
        {VarFromLStr(""), "Could not convert variant of type (String) into type (Integer)"},
        {VarFromLStr("1e20"), "Could not convert variant of type (String) into type (Integer)"},
        {Variant::Null(), "Could not convert variant of type (Null) into type (Integer)"},
        {VarArrayCreate(0, 0, varVariant), "Could not convert variant of type (Array Variant) into type (Integer)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf<EConvertError>([&] { VarToInt(c.value); }), c.message) << VarTypeName(VarType(c.value));
}

TEST(Variant, ToReal) {
    EXPECT_EQ(VarToReal(Variant()), 0.0);
    EXPECT_EQ(VarToReal(Variant::FromInt(-3)), -3.0);
    EXPECT_EQ(VarToReal(Variant::FromBool(true)), -1.0);
    EXPECT_EQ(VarToReal(Variant::FromSingle(0.5f)), 0.5);
    EXPECT_EQ(VarToReal(Variant::FromCurrencyScaled(-12345)), -1.2345);
    // Blanks on either side of the number are accepted; the "x" in the next case makes the whole
    // text invalid.
    EXPECT_EQ(VarToReal(VarFromLStr(" 1.5e3 ")), 1500.0);
    EXPECT_EQ(MessageOf<EConvertError>([] { VarToReal(VarFromLStr("1.5x")); }),
              "Could not convert variant of type (String) into type (Double)");
    // Too large for a double: the conversion raises instead of returning infinity.
    EXPECT_EQ(MessageOf<EConvertError>([] { VarToReal(VarFromLStr("1e999")); }),
              "Could not convert variant of type (String) into type (Double)");
    EXPECT_EQ(MessageOf<EConvertError>([] { VarToReal(Variant::Null()); }),
              "Could not convert variant of type (Null) into type (Double)");
}

TEST_F(DecimalComma, TextConversionsFollowTheDecimalSeparator) {
    EXPECT_EQ(VarToReal(VarFromLStr("2,5")), 2.5);
    // "3,5" is read as 3.5 and then rounded half to even, giving 4.
    EXPECT_EQ(VarToInt(VarFromLStr("3,5")), 4);
    EXPECT_EQ(VarToLStr(Variant::FromDouble(2.5)), "2,5");
    // The separator in force replaces the period; it is not accepted beside it.
    EXPECT_THROW(VarToReal(VarFromLStr("2.5")), EConvertError);
}

TEST(Variant, ToBool) {
    EXPECT_FALSE(VarToBool(Variant()));
    EXPECT_TRUE(VarToBool(Variant::FromInt(-7)));
    EXPECT_FALSE(VarToBool(Variant::FromByte(0)));
    // The value is compared with zero as it is. Rounding to an integer first would turn 0.1 into
    // false.
    EXPECT_TRUE(VarToBool(Variant::FromDouble(0.1)));
    EXPECT_FALSE(VarToBool(Variant::FromCurrencyScaled(0)));
    // Text may be either word in any letter case, or a number, which is then compared with zero;
    // "yes" is neither and raises.
    EXPECT_TRUE(VarToBool(VarFromLStr("tRuE")));
    EXPECT_FALSE(VarToBool(VarFromLStr("False")));
    EXPECT_TRUE(VarToBool(VarFromLStr("2")));
    EXPECT_FALSE(VarToBool(VarFromLStr("0.0")));
    EXPECT_EQ(MessageOf<EConvertError>([] { VarToBool(VarFromLStr("yes")); }),
              "Could not convert variant of type (String) into type (Boolean)");
    EXPECT_THROW(VarToBool(Variant::Null()), EConvertError);
    EXPECT_THROW(VarToBool(VarArrayCreate(0, 0, varVariant)), EConvertError);
}

TEST(Variant, ToText) {
    EXPECT_EQ(VarToLStr(Variant()), "");
    EXPECT_EQ(VarToLStr(Variant::FromInt(std::numeric_limits<int32_t>::min())), "-2147483648");
    EXPECT_EQ(VarToLStr(Variant::FromSmallint(-1)), "-1");
    EXPECT_EQ(VarToLStr(Variant::FromBool(true)), "True");
    EXPECT_EQ(VarToLStr(Variant::FromBool(false)), "False");
    EXPECT_EQ(VarToLStr(Variant::FromDouble(0.1)), "0.1");
    // The exponent is written with a capital E and without a plus sign.
    EXPECT_EQ(VarToLStr(Variant::FromDouble(1e20)), "1E20");
    EXPECT_EQ(VarToLStr(Variant::FromSingle(0.5f)), "0.5");
    EXPECT_EQ(VarToLStr(Variant::FromCurrencyScaled(12345)), "1.2345");
    // Wide text is carried into Latin-1; what Latin-1 lacks becomes '?'.
    EXPECT_EQ(VarToLStr(Variant::FromWide(u"a\u00e9\u20ac")), "a\xe9?");

    EXPECT_EQ(MessageOf<EConvertError>([] { VarToLStr(Variant::Null()); }),
              "Could not convert variant of type (Null) into type (String)");
    // The two text functions part here: VarToLStr raises on Null, VarToStr gives empty text. An
    // array raises in VarToStr as well.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(VarToStr(Variant::FromInt(5)), "5");
    EXPECT_EQ(MessageOf<EConvertError>([] { VarToStr(VarArrayCreate(0, 0, varVariant)); }),
              "Could not convert variant of type (Array Variant) into type (String)");
}
