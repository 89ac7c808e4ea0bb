// Numeric, string and date functions, run as scripts.

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ScriptFixture.h"
#include "Script/builtins/Builtins.h"
#include "Script/framework/Application.h"
#include "Script/framework/DateTime.h"

namespace ScriptTest {
namespace {

// Checks the numeric, string, formatting and date functions and the banner by running short
// scripts and comparing both the type and the content of what comes back. Tables of expressions go
// through Eval, while INSERT and DELETE change a variable that is read back afterwards. Values
// that a script cannot write itself, such as a NaN or a wide string, are set by the host between
// Compile and Execute, because compiling clears the variables. Two tests reach further: one
// registers a host function that returns a value the test keeps changing, and one hooks the
// message display.
class Library : public ScriptFixture {};

TEST_F(Library, RoundingAndSplitting) {
    struct Case {
        const char* expr;
        int32_t expected;
    };
    // ROUND takes a half to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and TRUNC cuts
    // towards zero. In the large cases 4294967297 is 2^32 + 1 and keeps 1, while -2147483649 keeps
    // the bits 7FFFFFFF, the largest Integer.
    const Case ints[] = {
        {"ROUND(2.5)", 2},      {"ROUND(3.5)", 4},         {"ROUND(-2.5)", -2},     {"ROUND(-0.5)", 0},
        {"ROUND(2.4999)", 2},   {"ROUND(-2.6)", -3},       {"ROUND(7 / 2)", 4},     {"TRUNC(-2.7)", -2},
        {"TRUNC(2.7)", 2},      {"TRUNC(0.999)", 0},
        // The low 32 bits of the 64-bit result.
        {"ROUND(4294967297.0)", 1}, {"ROUND(2147483648.0)", INT32_MIN}, {"TRUNC(4294967298.9)", 2},
        {"TRUNC(-4294967297.5)", -1}, {"ROUND(-2147483649.0)", INT32_MAX},
    };
    for (const auto& c : ints) EXPECT_TRUE(IsInt(Eval(c.expr), c.expected)) << c.expr;

    EXPECT_TRUE(IsFloat(Eval("INT(-2.7)"), -2.0));
    EXPECT_TRUE(IsFloat(Eval("INT(2.7)"), 2.0));
    // FRAC keeps the sign. Fractions of .75 are exact in binary, so comparing for equality is
    // sound here.
    EXPECT_TRUE(IsFloat(Eval("FRAC(-2.75)"), -0.75));
    EXPECT_TRUE(IsFloat(Eval("FRAC(2.75)"), 0.75));
    // INT returns a Float, so it has no trouble with a value far beyond the range where TRUNC
    // fails.
    EXPECT_TRUE(IsFloat(Eval("INT(1E300)"), 1e300));
}

TEST_F(Library, RoundingFunctionsAdmitOnlyFloats) {
    // An Integer is not widened to Float for these four, so even a whole number has to be written
    // as 5.0.
    for (const char* f : {"ROUND", "TRUNC", "INT", "FRAC"})
        ExpectError(std::string("RESULT := ") + f + "(5)",
                    std::string("Funktion ") + f + " expects type FLOAT instead of type INTEGER at argument 1");
}

TEST_F(Library, RoundAndTruncBeyondTheInt64RangeFail) {
    // 2^63 is about 9.22E18, so 1E19 no longer fits the 64-bit step that comes before the cut to
    // 32 bits.
    ExpectError("RESULT := ROUND(1E19)", "Invalid floating point operation");
    ExpectError("RESULT := TRUNC(-1E19)", "Invalid floating point operation");
    ExpectError("RESULT := ROUND(1E300)", "Invalid floating point operation");
    // Only a host can hand in an infinity or a NaN.
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        script.SetText("RESULT := ROUND(X)");
        script.Compile();
        // X is set after Compile, which would otherwise clear it. For the same reason the TRUNC
        // script below sets it again.
        script.SetVar("X", fw::VarFromReal(v));
        EXPECT_THROW(script.Execute(), Script::ERuntimeError);
        script.SetText("RESULT := TRUNC(X)");
        script.Compile();
        script.SetVar("X", fw::VarFromReal(v));
        EXPECT_THROW(script.Execute(), Script::ERuntimeError);
    }
    // 2^63 - 1024 is the largest double below 2^63.
    EXPECT_TRUE(IsInt(Eval("TRUNC(9223372036854774784.0)"), static_cast<int32_t>(0xFFFFFC00u)));
}

TEST_F(Library, Length) {
    EXPECT_TRUE(IsInt(Eval("LENGTH('')"), 0));
    EXPECT_TRUE(IsInt(Eval("LENGTH('abc')"), 3));
    EXPECT_TRUE(IsInt(Eval("LENGTH('a' + 'bc')"), 3));
    EXPECT_TRUE(IsInt(Run("ARRAY(A, 3); RESULT := LENGTH(A)"), 3));
    EXPECT_TRUE(IsInt(Run("ARRAY(A, 0); RESULT := LENGTH(A)"), 0));
    EXPECT_TRUE(IsInt(Run("ARRAY(A, 3); ARRAY(A, 7); RESULT := LENGTH(A)"), 7));
    // Only the start of the message is compared, up to where the accepted types are listed.
    ExpectError("RESULT := LENGTH(5)", "Funktion LENGTH expects type");
}

TEST_F(Library, InsertAndDeleteChangeTheVariable) {
    struct Case {
        const char* call;
        const char* expected;
    };
    // Positions count from 1. INSERT moves a position outside the text to the nearer end, so -9
    // prepends and 10 appends. DELETE does not move its start: 0 or 4 on three characters changes
    // nothing, while a count that is too large just cuts to the end.
    const Case cases[] = {
        {"INSERT('X', S, 2)", "aXbc"},  {"INSERT('X', S, 0)", "Xabc"}, {"INSERT('X', S, -9)", "Xabc"},
        {"INSERT('X', S, 4)", "abcX"},  {"INSERT('X', S, 10)", "abcX"}, {"INSERT('', S, 2)", "abc"},
        {"DELETE(S, 2, 1)", "ac"},      {"DELETE(S, 0, 1)", "abc"},    {"DELETE(S, 4, 1)", "abc"},
        {"DELETE(S, 2, 10)", "a"},      {"DELETE(S, 1, 0)", "abc"},    {"DELETE(S, 1, -1)", "abc"},
        {"DELETE(S, 1, 3)", ""},
    };
    for (const auto& c : cases) {
        Run(std::string("S := 'abc'; ") + c.call);
        EXPECT_TRUE(IsStr(Var("S"), c.expected)) << c.call;
    }
    // Both calls change the element in place: 'abc' becomes 'a-bc', and deleting character 4
    // leaves 'a-b'.
    Run("ARRAY(A, 2); A[1] := 'abc'; INSERT('-', A[1], 2); DELETE(A[1], 4, 1)");
    EXPECT_TRUE(IsStr(fw::VarArrayGet(Var("A"), 1), "a-b"));
}

TEST_F(Library, InsertAndDeleteFailures) {
    ExpectError("INSERT('x', S, 1)", "Variable S is not defined.");
    ExpectError("DELETE(S, 1, 1)", "Variable S is not defined.");
    // The failed calls must not create S as a side effect.
    EXPECT_TRUE(Var("S").IsEmpty());
    ExpectError("I := 12; INSERT('x', I, 1)", "Variable I expects type INTEGER instead of type STRING.");
    EXPECT_TRUE(IsInt(Var("I"), 12));
    ExpectError("B := TRUE; DELETE(B, 1, 1)", "Variable B expects type BOOLEAN instead of type STRING.");
    EXPECT_TRUE(IsBool(Var("B"), true));
    // The target is changed in place, so a literal is refused where a variable is needed.
    ExpectError("INSERT('x', 'abc', 1)", "Function INSERT expects VARIABLE at argument 2");
    ExpectError("S := 'a'; DELETE(S, 'b', 1)", "Funktion DELETE expects type INTEGER instead of type STRING");
}

TEST_F(Library, CopyPosAndConversions) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    // A start below 1 counts as 1 and the count is not reduced for it, so COPY('abc', 0, 2) gives
    // two characters. With start 3 and count 2147483647 the sum of the two exceeds an Integer, and
    // the result still has to be 'c'.
    const Case strings[] = {
        {"COPY('abcdef', 2, 3)", "bcd"}, {"COPY('abc', 0, 2)", "ab"}, {"COPY('abc', -5, 2)", "ab"},
        {"COPY('abc', 5, 1)", ""},       {"COPY('abc', 4, 1)", ""},   {"COPY('abc', 1, -1)", ""},
        {"COPY('abc', 2, 10)", "bc"},    {"COPY('abc', 3, 2147483647)", "c"},
        {"INTTOSTR(-5)", "-5"},          {"INTTOSTR(0)", "0"},        {"INTTOSTR(42)", "42"},
        {"INTTOSTR(-2147483647 - 1)", "-2147483648"},
    };
    for (const auto& c : strings) EXPECT_TRUE(IsStr(Eval(c.expr), c.expected)) << c.expr;

    struct IntCase {
        const char* expr;
        int32_t expected;
    };
    // POS gives the first match counted from 1, and 0 both for no match and for an empty search
    // text. STRTOINT also reads hexadecimal after a $, so $1F is 31, and skips leading blanks.
    const IntCase ints[] = {
        {"POS('b', 'abc')", 2},   {"POS('x', 'abc')", 0},    {"POS('', 'abc')", 0},
        {"POS('bc', 'abcbc')", 2}, {"POS('abcd', 'abc')", 0}, {"POS('a', '')", 0},
        {"STRTOINT('42')", 42},   {"STRTOINT('-17')", -17},   {"STRTOINT('2147483647')", INT32_MAX},
        {"STRTOINT('$1F')", 31},  {"STRTOINT(' 7')", 7},
    };
    for (const auto& c : ints) EXPECT_TRUE(IsInt(Eval(c.expr), c.expected)) << c.expr;
}

TEST_F(Library, StrToIntFailsWithTheConversionMessage) {
    auto e = RunError("RESULT := STRTOINT('abc')");
    ASSERT_TRUE(e);
    EXPECT_NE(e->Message().find("'abc' is not a valid integer value"), std::string::npos) << e->Message();
    // Positions count from 1: "RESULT := " takes ten characters, so STRTOINT begins at 11.
    EXPECT_EQ(e->Position(), 11);
    ExpectError("RESULT := STRTOINT('')", "'' is not a valid integer value");
    // One more than the largest Integer is an error and does not wrap, unlike the large results of
    // ROUND and TRUNC.
    ExpectError("RESULT := STRTOINT('2147483648')", "is not a valid integer value");
    ExpectError("RESULT := STRTOINT('12x')", "is not a valid integer value");
}

TEST_F(Library, FormatCutsTheFormatIntoOnePiecePerArgument) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    // A piece runs up to the next percent sign, and pieces without an argument are dropped: 'a=%d,
    // b=%d' with one argument gives only 'a=1, b='. With no arguments the result is empty even for
    // plain text. An index such as 0: refers to the piece's own argument, which is why the last
    // row gives q and then r.
    const Case cases[] = {
        {"FORMAT('%d items', 3)", "3 items"},
        {"FORMAT('%d + %d', 1, 2)", "1 + 2"},
        {"FORMAT('x')", ""},
        {"FORMAT('%d')", ""},
        {"FORMAT('a=%d, b=%d', 1)", "a=1, b="},
        {"FORMAT('%d%%', 5)", "5"},
        {"FORMAT('x', 1, 2)", "x"},
        {"FORMAT('', 1)", ""},
        {"FORMAT('total: %d;', 7)", "total: 7;"},
        {"FORMAT('%s=%d', 'n', 4)", "n=4"},
        {"FORMAT('[%5d|%-4s|%.2f]', 42, 'ab', 3.14159)", "[   42|ab  |3.14]"},
        {"FORMAT('%x-%s', 255, 'z')", "FF-z"},
        {"FORMAT('%8.3f|', 2.5)", "   2.500|"},
        {"FORMAT('%d', -2147483647 - 1)", "-2147483648"},
        {"FORMAT('%s', '')", ""},
        {"FORMAT('%s%s%s', 'a', 'b', 'c')", "abc"},
        {"FORMAT('%d-%s', 5, 'x')", "5-x"},
        {"FORMAT('n=%D;%S.', -12, 'ab')", "n=-12;ab."},
        {"FORMAT('%d%s', 1, 'a')", "1a"},
        // Every piece of '%%%d' but the last is a lone "%", which formats as nothing.
        {"FORMAT('%%%d', 3)", ""},
        {"FORMAT('%%%d', 1, 2, 3)", "3"},
        {"FORMAT('%u', -1)", "4294967295"},
        {"FORMAT('%s %s', 'a')", "a "},
        {"FORMAT('%0:s|%0:s', 'q', 'r')", "q|r"},
    };
    for (const auto& c : cases) EXPECT_TRUE(IsStr(Eval(c.expr), c.expected)) << c.expr;
}

TEST_F(Library, FormatCutsLongTextsTo255Characters) {
    const std::string long300(300, 'a');
    script.SetText("RESULT := FORMAT('<%s>', S)");
    script.Compile();
    script.SetVar("S", fw::VarFromLStr(long300));
    script.Execute();
    // The brackets come from the format, so the result has 257 characters although the argument
    // was cut to 255.
    EXPECT_TRUE(IsStr(script.GetScriptResult(), "<" + std::string(255, 'a') + ">"));
    // The cut applies to arguments only, not to the format text itself.
    script.SetText("RESULT := FORMAT(S + '%d', 1)");
    script.Compile();
    script.SetVar("S", fw::VarFromLStr(long300));
    script.Execute();
    EXPECT_TRUE(IsStr(script.GetScriptResult(), long300 + "1"));
}

TEST_F(Library, FormatRejectsADirectiveThatDoesNotSuitItsArgument) {
    // The directive is at fault here, so the message quotes it. The Boolean further down is
    // refused earlier, by the check of the argument types, and gets a different message.
    ExpectError("RESULT := FORMAT('%d', 'x')", "Format '%d' invalid or incompatible with argument");
    ExpectError("RESULT := FORMAT('%s', 1.5)", "invalid or incompatible with argument");
    ExpectError("RESULT := FORMAT('%d', TRUE)", "Funktion FORMAT expects type");
    ExpectError("RESULT := FORMAT(1, 2)", "Funktion FORMAT expects type STRING instead of type INTEGER");
    ExpectError("RESULT := FORMAT()", "Not enough arguments. Function: FORMAT");
}

// Values of other exact types reach FORMAT only from the host.
TEST_F(Library, FormatOfOtherExactTypes) {
    struct Case {
        fw::Variant value;
        const char* format;
        const char* expected;
    };
    // A null expected text marks the row with 300 wide characters, for which the loop builds the
    // 255 that remain.
    const Case cases[] = {
        {fw::Variant::FromSmallint(-7), "%d", "-7"},
        {fw::Variant::FromByte(200), "%d", "200"},
        {fw::Variant::FromWide(u"wide"), "%s!", "wide!"},
        {fw::Variant::FromWide(std::u16string(300, u'w')), "%s", nullptr},
    };
    for (const auto& c : cases) {
        script.SetText(std::string("RESULT := FORMAT('") + c.format + "', X)");
        script.Compile();
        script.SetVar("X", c.value);
        script.Execute();
        const std::string expected = c.expected ? c.expected : std::string(255, 'w');
        EXPECT_TRUE(IsStr(script.GetScriptResult(), expected)) << c.format;
    }
}

// A host function whose result flags admit anything can hand FORMAT values
// that have no format argument of their own.
class TAnyFunc final : public Script::TFunction {
public:
    // The result flags admit every type, so the type check lets through whatever the test puts in
    // the value.
    explicit TAnyFunc(const fw::Variant& value) : TFunction("ANY", Script::atAll, {Script::atVoid}), value_(value) {}
    void Evaluate(const Script::TArgs&, fw::Variant& result) override { result = value_; }

private:
    // This is a reference, so assigning to the test's variable changes what the next call returns.
    // The library outlives that local variable, so ANY must not be called once the test body has
    // ended.
    const fw::Variant& value_;
};

TEST_F(Library, FormatOfValuesWithoutAFormatArgumentFails) {
    fw::Variant value;
    lib.AddFunction(std::make_shared<TAnyFunc>(value));
    for (const fw::Variant& v : {fw::VarFromBool(true), fw::Variant::FromSingle(1.5f),
                                 fw::Variant::FromCurrencyScaled(15000), fw::Variant::FromDate(1.5),
                                 fw::Variant(), fw::Variant::Null(), fw::VarArrayCreate(0, 1, fw::varVariant)}) {
        value = v;
        // The message ends with the type name and an open bracket's content, so the rest of it is
        // not compared. These values pass the argument check and fail only when they are converted
        // for formatting.
        ExpectError("RESULT := FORMAT('%d', ANY)", "Could not convert variant of type (" + fw::VarTypeName(v.Type()));
    }
    value = fw::VarFromInt(3);
    // The same function works once it returns an Integer, so the failures above came from the
    // values and not from the call.
    EXPECT_TRUE(IsStr(Eval("FORMAT('%d', ANY)"), "3"));
}

TEST_F(Library, NowAndFormatDateTime) {
    const double before = fw::Now();
    const fw::Variant now = Eval("NOW");
    const double after = fw::Now();
    ASSERT_EQ(now.Type(), fw::varDouble);
    // The script's reading has to lie between two readings by the host, which needs no tolerance.
    EXPECT_GE(now.DoubleValue(), before);
    EXPECT_LE(now.DoubleValue(), after);
    EXPECT_GT(now.DoubleValue(), 45000.0);  // later than 15 March 2023

    // The whole part counts days from 1899-12-30 and the fraction is the time of day, so .75 is
    // 18:00. Minutes are written nn, since mm is the month.
    EXPECT_TRUE(IsStr(Eval("FORMATDATETIME('yyyy-mm-dd hh:nn:ss', 45000.75)"), "2023-03-15 18:00:00"));
    EXPECT_TRUE(IsStr(Eval("FORMATDATETIME('yyyy-mm-dd', 0.0)"), "1899-12-30"));
    EXPECT_TRUE(IsStr(Eval("FORMATDATETIME('hh:nn', 0.5)"), "12:00"));
    const std::string today = fw::FormatDateTime("yyyymmdd", fw::Now());
    const fw::Variant formatted = Eval("FORMATDATETIME('yyyymmdd', NOW)");
    // Midnight may pass between the two readings.
    ASSERT_EQ(formatted.Type(), fw::varString);
    // The second reading comes after the script ran, so if the date changed in between, the
    // script's text still matches one of the two days.
    EXPECT_TRUE(formatted.StringValue() == today ||
                formatted.StringValue() == fw::FormatDateTime("yyyymmdd", fw::Now()));
    ExpectError("RESULT := FORMATDATETIME('yyyy', 1)", "Funktion FORMATDATETIME expects type FLOAT");
    // 1E10 days lies far outside the calendar. The empty text accepts any message, so only a
    // run-time error is required.
    ExpectError("RESULT := FORMATDATETIME('yyyy', 1E10)", "");
}

TEST_F(Library, CopyrightShowsTheBanner) {
    struct Capture {
        std::string text;
        int calls = 0;
    } capture;
    // Put the default back however the test ends.
    struct HookGuard {
        // The guard is declared after capture and so is destroyed first, which removes the hook
        // before the object it writes to is gone.
        ~HookGuard() { fw::Application().SetShowMessageHook(nullptr); }
    } guard;
    fw::Application().SetShowMessageHook(
        [](void* context, const std::string& text) {
            // The lambda captures nothing; the address of capture passed at registration comes
            // back as the context.
            auto* c = static_cast<Capture*>(context);
            c->text = text;
            ++c->calls;
        },
        &capture);
    Run("COPYRIGHT");
    const std::string& shown = capture.text;
    const int calls = capture.calls;
    EXPECT_EQ(calls, 1);
    // rfind with position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(shown.rfind("Script 1.0\n\r", 0), 0u) << shown;
    EXPECT_NE(shown.find("Copyright"), std::string::npos);
    // "Script 1.0" and the two line-break characters fill indexes 0 to 11, so the search begins
    // with the second line.
    EXPECT_EQ(shown.find('\n', 12), std::string::npos);  // two lines only
    EXPECT_TRUE(Var("RESULT").IsEmpty());
    ExpectError("COPYRIGHT(1)", "Funktion COPYRIGHT expects type VOID instead of type INTEGER at argument 1");
}

}  // namespace
}  // namespace ScriptTest
