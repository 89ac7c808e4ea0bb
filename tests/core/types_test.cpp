/*
 * Pins the conversions between argument-type flag words, their text and variant type codes, and
 * the value semantics of named data items. Each test stands alone and needs no script or fixture.
 */
#include <gtest/gtest.h>

#include "Script/core/DataItems.h"
#include "Script/core/ScriptTypes.h"

using namespace Script;

TEST(ArgTypes, TypeTextOfFlagWords) {
    // Low bits name kinds, joined by slashes, while 0x80, 0x100 and 0x40 add VAR, FUNC and OPEN
    // around them. When all six low bits are set the text is VOID alone, so 0x17F loses its FUNC
    // and OPEN. With no kind bits the modifiers keep their spaces, as in "VAR ".
    const std::pair<TArgType, const char*> cases[] = {
        {0x06, "INTEGER/FLOAT"}, {0x0E, "INTEGER/FLOAT/STRING"}, {0x86, "VAR INTEGER/FLOAT"},
        {0x4E, "INTEGER/FLOAT/STRING OPEN"}, {0x101, "FUNC BOOLEAN"},
        {0x1F, "INTEGER/FLOAT/STRING/BOOLEAN/ARRAY"}, {0x3F, "VOID"}, {0x17F, "VOID"},
        {0x80, "VAR "}, {0x00, ""}, {0x40, " OPEN"}, {0x180, "VAR FUNC "},
    };
    for (auto [flags, text] : cases) EXPECT_EQ(AT2STR(flags), text) << std::hex << flags;
}

TEST(ArgTypes, FoldingOfTypeCodes) {
    // Codes without a kind of their own fold to atVoid, dates and singles included. Only an array
    // of variants (0x200C) counts as atArray; an array of integers (0x2003) does not.
    const std::pair<fw::TVarType, TArgType> cases[] = {
        {fw::varEmpty, atVoid},     {fw::varNull, atVoid},      {fw::varSmallint, atInteger},
        {fw::varInteger, atInteger}, {fw::varSingle, atVoid},   {fw::varDouble, atFloat},
        {fw::varCurrency, atVoid},  {fw::varDate, atVoid},      {fw::varOleStr, atString},
        {fw::varBoolean, atBoolean}, {fw::varByte, atInteger},  {fw::varString, atString},
        {0x200C, atArray},          {0x2003, atVoid},           {0x7777, atVoid},
    };
    for (auto [code, kind] : cases) EXPECT_EQ(VT2AT(code), kind) << code;
    // The way back is not an inverse: a smallint folds to atInteger and returns as 3. Two kinds
    // together (0x06) or a kind with VAR (0x82) give 0.
    EXPECT_EQ(AT2VT(atBoolean), 11);
    EXPECT_EQ(AT2VT(atInteger), 3);
    EXPECT_EQ(AT2VT(atFloat), 5);
    EXPECT_EQ(AT2VT(atString), 256);
    EXPECT_EQ(AT2VT(atArray), 0x200C);
    EXPECT_EQ(AT2VT(0x06), 0);
    EXPECT_EQ(AT2VT(0x82), 0);
    EXPECT_EQ(AT2VT(atVoid), 0);
}

TEST(ArgTypes, TypeMatchComparesKinds) {
    EXPECT_TRUE(TypeMatch(fw::Variant::FromSmallint(1), fw::VarFromInt(2)));
    EXPECT_FALSE(TypeMatch(fw::VarFromInt(1), fw::VarFromReal(1.0)));
    // An empty value matches a date because both fold to atVoid.
    EXPECT_TRUE(TypeMatch(fw::Variant(), fw::Variant::FromDate(1.0)));
}

TEST(DataItems, NamesAreUpperCasedAndValuesCopied) {
    TVariable v("Result");
    EXPECT_EQ(v.Name, "RESULT");
    EXPECT_EQ(v.GetVarType(), 0);
    v.Value = fw::VarFromInt(3);
    EXPECT_EQ(v.GetVarType(), 3);
    v.Clear();
    EXPECT_EQ(v.GetVarType(), 0);

    // Changing the source string in place must not reach the constant built from it.
    fw::Variant source = fw::VarFromLStr("abc");
    TConstant c("k", source);
    source.MutableString() = "changed";
    EXPECT_EQ(c.Value.StringValue(), "abc");

    // Arrays copy by value too: writing element 0 of the copy leaves the variable's own element
    // empty.
    TVariable a("A");
    a.Value = fw::VarArrayCreate(0, 2, fw::varVariant);
    fw::Variant copy = a.Value;
    fw::VarArrayPut(copy, fw::VarFromInt(9), 0);
    EXPECT_TRUE(fw::VarArrayGet(a.Value, 0).IsEmpty());
}
