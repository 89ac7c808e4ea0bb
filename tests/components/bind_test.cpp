// Script::Bind: declarations written from signatures, conversions both ways,
// VAR write-back, open lists, exceptions at the call's position, member
// functions, and who outlives whom.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script/components/Bind.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "support/Messages.h"

namespace Script {
using testing_support::MessageOf;

namespace {

// Binds C++ callables into a script library and checks each step a call goes through: the
// signature becomes a declaration, script values become C++ parameters, the callable runs, and its
// result and changed references go back to the script. Most tests use a Host, which pairs one
// library with one script, and keep the handles returned by Bind in locals, because resetting a
// handle takes the function out of the library. Failures are compared as whole messages, including
// the position of the call in the script text.
int FreeTwice(int x) { return 2 * x; }

// A script against a library; Run compiles, presets and executes.
struct Host {
    // Declared before script, so it is built first and destroyed last; script keeps a pointer to
    // it.
    TFuncs library;
    TScript script;
    Host() { script.SetFunctions(&library); }

    // Execute compiles the new text itself, so functions must be bound before Run is called.
    // Setting a text also drops the variables of the previous run.
    fw::Variant Run(const std::string& text) {
        script.SetText(text);
        script.Execute();
        return script.GetScriptResult();
    }
    // Only the message is returned. The script's variables stay readable afterwards, which lets a
    // test check how far the script got before it stopped.
    std::string RunError(const std::string& text) {
        return MessageOf<ERuntimeError>([&] { Run(text); });
    }
};

// The library and the handle both die on return; only the declaration string survives. The fixed
// name F leaves the parameter list and the result as the only parts that vary.
template <typename F>
std::string DeclarationOf(F&& callable) {
    TFuncs library;
    return Bind(library, "F", std::forward<F>(callable)).Declaration();
}

// ---------------------------------------------------------------- declarations

TEST(Bind, WritesTheDeclarationFromTheSignature) {
    TFuncs library;
    // The declaration keeps the name's spelling as given, although lookups and error messages use
    // it in upper case.
    EXPECT_EQ(Bind(library, "Twice", [](int x) { return 2 * x; }).Declaration(), "Twice(INTEGER): INTEGER");

    struct Case {
        std::string Actual;
        const char* Expected;
    };
    // A double by value is written MULT, which takes an Integer as well as a Float. As a result or
    // a reference it is written FLOAT, because there the callable hands back exactly that kind.
    const Case cases[] = {
        {DeclarationOf([] {}), "F()"},
        {DeclarationOf([]() noexcept { return "text"; }), "F(): STRING"},
        {DeclarationOf(&FreeTwice), "F(INTEGER): INTEGER"},
        {DeclarationOf(FreeTwice), "F(INTEGER): INTEGER"},
        {DeclarationOf([](double) { return 0.5; }), "F(MULT): FLOAT"},
        {DeclarationOf([](bool b) { return !b; }), "F(BOOLEAN): BOOLEAN"},
        {DeclarationOf([](const std::string& s) { return s; }), "F(STRING): STRING"},
        {DeclarationOf([](std::string_view s) { return s; }), "F(STRING): STRING"},
        {DeclarationOf([](const fw::Variant& v) { return v; }), "F(ALL): ALL"},
        {DeclarationOf([](int32_t, double, bool, std::string) {}), "F(INTEGER, MULT, BOOLEAN, STRING)"},
        // References are VAR parameters and name the kind they write back.
        {DeclarationOf([](int&) {}), "F(VAR INTEGER)"},
        {DeclarationOf([](double&, std::string&, bool&, fw::Variant&) {}),
         "F(VAR FLOAT, VAR STRING, VAR BOOLEAN, VAR ALL)"},
        {DeclarationOf([](std::vector<int>&) {}), "F(VAR ARRAY)"},
        {DeclarationOf([](const int&) { return 1; }), "F(INTEGER): INTEGER"},
        // A trailing list is an open list; anywhere else it is an array.
        {DeclarationOf([](std::vector<int> v) { return static_cast<int>(v.size()); }), "F(INTEGER OPEN): INTEGER"},
        {DeclarationOf([](std::string, std::span<const double>) {}), "F(STRING, MULT OPEN)"},
        {DeclarationOf([](const std::vector<fw::Variant>&) {}), "F(ALL OPEN)"},
        {DeclarationOf([](std::vector<std::vector<int>>) {}), "F(ARRAY OPEN)"},
        {DeclarationOf([](std::vector<std::string>, int) { return std::vector<int>(); }),
         "F(ARRAY, INTEGER): ARRAY"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Actual, c.Expected);
}

TEST(Bind, RegistersThroughTheDeclarationGrammar) {
    TFuncs library;
    auto swap = Bind(library, "Swap", [](int&, int&, std::vector<std::string>) {});
    ASSERT_TRUE(swap);
    // The declared text is parsed back into flags: two VAR INTEGER parameters, then the trailing
    // vector as an open list of strings.
    EXPECT_EQ(swap.Func()->ParamFlags(),
              (std::vector<TArgType>{atVar | atInteger, atVar | atInteger, atString | atOpen}));
    // A callable returning void registers without a result type.
    EXPECT_EQ(swap.Func()->ResultFlags(), atVoid);
    // Bound as Swap but found as SWAP, and the library hands out the same descriptor that the
    // handle's function refers to.
    EXPECT_EQ(library.GetFunction("SWAP"), swap.Func()->Registered().get());
}

TEST(Bind, RefusesNamesAScriptCannotCall) {
    TFuncs library;
    // A new library already holds the built-ins, so the count is compared with this starting value
    // and not with zero.
    const int count = library.Count();
    // One name for each way to fail: empty, two words, a keyword, a leading digit, punctuation
    // inside the name, and a quoted literal.
    for (const char* name : {"", "Two words", "BEGIN", "1st", "F(", "A;B", "'x'"})
        EXPECT_EQ(MessageOf([&] { (void)Bind(library, name, [] {}); }),
                  "Bind: \"" + std::string(name) + "\" is not a name a script can call");
    // Length differs from the built-in only in case, and that is enough to clash.
    EXPECT_EQ(MessageOf([&] { (void)Bind(library, "Length", [] {}); }),
              "A function with this name (\"LENGTH\") is already existing");
    // None of the refused names left an entry behind.
    EXPECT_EQ(library.Count(), count);
}

// ---------------------------------------------------------------- values

TEST(Bind, ConvertsArgumentsAndResults) {
    Host h;
    auto twice = Bind(h.library, "Twice", [](int x) { return 2 * x; });
    auto half = Bind(h.library, "Half", [](double x) { return x / 2; });
    auto shout = Bind(h.library, "Shout", [](std::string_view s) { return std::string(s) + "!"; });
    auto negate = Bind(h.library, "Negate", [](bool b) { return !b; });
    // Returns the argument type code of whatever kind arrives, so the check below can tell that a
    // Variant parameter keeps the script's own kind.
    auto kind = Bind(h.library, "Kind", [](const fw::Variant& v) { return static_cast<int>(VT2AT(v.Type())); });
    // Returns squares, so an element's value differs from its index in the checks: Range(4) gives
    // 0, 1, 4, 9.
    auto range = Bind(h.library, "Range", [](int n) {
        std::vector<int> list;
        for (int i = 0; i < n; ++i) list.push_back(i * i);
        return list;
    });
    // Another parameter follows the list, so it is declared ARRAY and takes one script array
    // instead of the remaining arguments.
    auto total = Bind(h.library, "Total", [](const std::vector<double>& list, int extra) {
        double sum = extra;
        for (double d : list) sum += d;
        return sum;
    });

    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Twice(21)")), 42);
    const fw::Variant halved = h.Run("RESULT := Half(3)");  // an Integer widens
    EXPECT_EQ(halved.Type(), fw::varDouble);
    EXPECT_EQ(halved.DoubleValue(), 1.5);
    EXPECT_EQ(fw::VarToStr(h.Run("RESULT := Shout('hey')")), "hey!");
    EXPECT_EQ(h.Run("RESULT := Negate(FALSE)").BoolValue(), true);
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Kind('s') + Kind(1.5)")), atString + atFloat);
    // The returned vector becomes a script array indexed from 0: A[3] is 9, plus a length of 4,
    // makes 13.
    EXPECT_EQ(fw::VarToInt(h.Run("A := Range(4); RESULT := A[3] + LENGTH(A)")), 13);
    // Range(3) holds the Integers 0, 1 and 4, which widen to double one by one; with extra = 10
    // the sum is 15.
    EXPECT_EQ(fw::VarToReal(h.Run("A := Range(3); RESULT := Total(A, 10)")), 15.0);
}

TEST(Bind, ArgumentsOfAnotherKindAreRunTimeErrorsNamingThem) {
    Host h;
    auto twice = Bind(h.library, "Twice", [](int x) { return 2 * x; });
    auto total = Bind(h.library, "Total", [](std::vector<int> list, int) { return static_cast<int>(list.size()); });
    auto inc = Bind(h.library, "Bump", [](int& x) { ++x; });
    auto scale = Bind(h.library, "Scale", [](double& x) { x *= 2; });

    // The protocol's own checks come first and keep their messages.
    EXPECT_EQ(h.RunError("RESULT := Twice('a')"),
              "Runtimeerror: Funktion TWICE expects type INTEGER instead of type STRING at argument 1 [Position 11]");
    // The call's own check sees only that A is an array; its elements are checked during
    // conversion. In 1[1] the argument counts from 1 and the element from 0, so A[0] passed and
    // A[1] did not.
    EXPECT_EQ(h.RunError("ARRAY(A, 2); A[0] := 1; A[1] := 'x'; RESULT := Total(A, 0)"),
              "Runtimeerror: Argument 1[1] holds a value of type STRING; INTEGER expected [Position 48]");
    // An element that was never assigned is an error, unlike an unassigned variable passed by
    // reference, which arrives as a default value.
    EXPECT_EQ(h.RunError("ARRAY(A, 2); A[0] := 1; RESULT := Total(A, 0)"),
              "Runtimeerror: Argument 1[1] holds no value; INTEGER expected [Position 35]");
    // For a VAR parameter the mismatch is found when the reference is read, so the wording differs
    // from that of the by-value case above.
    EXPECT_EQ(h.RunError("X := 'text'; Bump(X)"),
              "Runtimeerror: Argument 1 holds a value of type STRING; INTEGER expected [Position 14]");
    // A double reference writes back a Float, which an Integer variable
    // would refuse: it is refused before the call.
    EXPECT_EQ(h.RunError("X := 1; Scale(X)"),
              "Runtimeerror: Argument 1 holds a value of type INTEGER; FLOAT expected [Position 9]");
    // X still holds 1, so the refused call wrote nothing.
    EXPECT_EQ(fw::VarToInt(h.script.GetVar("X")), 1);
}

TEST(Bind, ReferencesAreWrittenBackAfterTheCall) {
    Host h;
    auto swap = Bind(h.library, "Swap", [](std::string& a, std::string& b) { std::swap(a, b); });
    auto inc = Bind(h.library, "Bump", [](int& x) { ++x; });
    // Uses both ways back at once, the result and a reference. std::stoi reports bad or too large
    // text by throwing; catching that here gives the script FALSE, where an exception leaving the
    // callable would stop it.
    auto parse = Bind(h.library, "TryParse", [](const std::string& text, int& out) {
        try {
            out = std::stoi(text);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    auto push = Bind(h.library, "Push", [](std::vector<int>& list, int x) { list.push_back(x); });

    // Both variables are written after the callable returns, so each gets the other's text.
    h.Run("A := 'left'; B := 'right'; Swap(A, B)");
    EXPECT_EQ(fw::VarToStr(h.script.GetVar("A")), "right");
    EXPECT_EQ(fw::VarToStr(h.script.GetVar("B")), "left");
    // An unassigned variable arrives as the type's default.
    EXPECT_EQ(fw::VarToInt(h.Run("Bump(RESULT); Bump(RESULT)")), 2);
    // N does not exist before the call; the reference creates it, and the THEN branch already
    // reads 17.
    EXPECT_EQ(fw::VarToInt(h.Run("IF TryParse('17', N) THEN RESULT := N")), 17);
    // An element is a variable too.
    EXPECT_EQ(fw::VarToInt(h.Run("ARRAY(A, 2); A[1] := 5; Bump(A[1]); RESULT := A[1]")), 6);
    // L starts with one element and grows by one with each Push, to 1, 7, 8. Length 3 times 10
    // plus L[2] = 8 gives 38, which checks size and content together.
    EXPECT_EQ(fw::VarToInt(h.Run("ARRAY(L, 1); L[0] := 1; Push(L, 7); Push(L, 8); RESULT := LENGTH(L) * 10 + L[2]")),
              38);
}

TEST(Bind, OpenListsTakeEveryRemainingArgument) {
    Host h;
    // Sum, Join and Count take their lists as a vector by value, a span and a const vector
    // reference; all three forms are open lists.
    auto sum = Bind(h.library, "Sum", [](std::vector<int> values) {
        int total = 0;
        for (int v : values) total += v;
        return total;
    });
    // The separator is added only once text has content, so none leads the result, and a call
    // without parts returns an empty string.
    auto join = Bind(h.library, "Join", [](std::string_view separator, std::span<const std::string> parts) {
        std::string text;
        for (const std::string& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
        return text;
    });
    auto count = Bind(h.library, "Count", [](const std::vector<fw::Variant>& values) {
        return static_cast<int>(values.size());
    });

    // An open list may be empty, and the call then needs no parentheses.
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Sum")), 0);
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Sum(1, 2, 3)")), 6);
    EXPECT_EQ(fw::VarToStr(h.Run("RESULT := Join(', ', 'a', 'b', 'c')")), "a, b, c");
    EXPECT_EQ(fw::VarToStr(h.Run("RESULT := Join('-')")), "");
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Count(1, 'two', 3.0, TRUE)")), 4);
    // The message counts the argument within the whole call, 2 here, while the position is that of
    // the call and not of the argument.
    EXPECT_EQ(h.RunError("RESULT := Sum(1, 'x')"),
              "Runtimeerror: Funktion SUM expects type INTEGER OPEN instead of type STRING at argument 2 "
              "[Position 11]");
}

// What a bound function received, with its C++ type's kind, so that a value
// read as another type (a Float read as an Integer) shows.
std::string Show(int32_t v) { return "Integer " + std::to_string(v); }
// Seventeen significant digits tell any two doubles apart, so a lost bit would show. This is also
// why 1E300 appears as 1.0000000000000001e+300 in the table below.
std::string Show(double v) {
    std::ostringstream text;
    text << "Float " << std::setprecision(17) << v;
    return text.str();
}
// A string literal passed to Show would land here, because a pointer converts to bool before it
// converts to string_view. Text must therefore arrive as std::string or std::string_view.
std::string Show(bool v) { return v ? "Boolean true" : "Boolean false"; }
std::string Show(std::string_view v) { return "String '" + std::string(v) + "'"; }
// Declared ahead of the list template, whose elements may be Variants: ordinary lookup inside a
// template sees only the overloads declared before it.
std::string Show(const fw::Variant& v);
template <typename T>
std::string Show(std::span<const T> list) {
    // The text starts as a single bracket, so a size above 1 means an element is already in it and
    // a comma is due. An empty list gives [].
    std::string text = "[";
    for (const T& element : list) text += (text.size() > 1 ? ", " : "") + Show(element);
    return text + "]";
}
// Chooses by the exact type the Variant holds. Arrays have no case of their own and are handled
// after the switch, where their elements come back through this function, so nested arrays are
// written out too.
std::string Show(const fw::Variant& v) {
    switch (v.Type()) {
        case fw::varEmpty: return "unassigned";
        case fw::varInteger: return Show(v.IntValue());
        case fw::varDouble: return Show(v.DoubleValue());
        case fw::varBoolean: return Show(v.BoolValue());
        case fw::varString: return Show(std::string_view(v.StringValue()));
        default: break;
    }
    if (!v.IsArray()) return "type " + fw::VarTypeName(v.Type());
    std::vector<fw::Variant> elements;
    // Both bounds are inclusive. An array without elements has its high bound below its low bound,
    // so the loop does not run.
    for (int32_t i = fw::VarArrayLowBound(v, 1); i <= fw::VarArrayHighBound(v, 1); ++i)
        elements.push_back(fw::VarArrayGet(v, i));
    return "Array " + Show(std::span<const fw::Variant>(elements));
}
// Template deduction does not convert a vector to a span, so vectors need this overload to reach
// the list version.
template <typename T>
std::string Show(const std::vector<T>& list) {
    return Show(std::span<const T>(list));
}

// Every parameter type of the binding's table, given a script value of each
// kind: what the callable receives, or the run-time error of a kind it
// refuses. A reference also shows the variable after the call.
TEST(Bind, ConversionsOfEveryParameterTypeFromEveryKindOfValue) {
    Host h;
    // The array keeps every handle alive until the test ends. Each callable returns its argument
    // as text; those with a reference use std::exchange to return the old value while storing a
    // new one, so VInt on 7 returns Integer 7 and leaves 8.
    const TBinding bindings[] = {
        Bind(h.library, "PInt", [](int32_t x) { return Show(x); }),
        Bind(h.library, "PDouble", [](double x) { return Show(x); }),
        Bind(h.library, "PBool", [](bool x) { return Show(x); }),
        Bind(h.library, "PString", [](std::string x) { return Show(x); }),
        Bind(h.library, "PView", [](std::string_view x) { return Show(x); }),
        Bind(h.library, "PVariant", [](fw::Variant x) { return Show(x); }),
        // A list is an array where another parameter follows.
        Bind(h.library, "PInts", [](std::vector<int32_t> x, int32_t) { return Show(x); }),
        Bind(h.library, "PFloats", [](std::vector<double> x, int32_t) { return Show(x); }),
        Bind(h.library, "PStrings", [](std::span<const std::string> x, int32_t) { return Show(x); }),
        Bind(h.library, "PValues", [](const std::vector<fw::Variant>& x, int32_t) { return Show(x); }),
        Bind(h.library, "POpen", [](std::vector<double> x) { return Show(x); }),
        Bind(h.library, "ROpen", [](std::span<const int32_t> x) { return Show(x); }),
        Bind(h.library, "VInt", [](int32_t& x) { return Show(std::exchange(x, x + 1)); }),
        Bind(h.library, "VDouble", [](double& x) { return Show(std::exchange(x, x * 2)); }),
        Bind(h.library, "VBool", [](bool& x) { return Show(std::exchange(x, !x)); }),
        Bind(h.library, "VString", [](std::string& x) { return Show(std::exchange(x, x + "!")); }),
        Bind(h.library, "VVariant", [](fw::Variant& x) { return Show(std::exchange(x, fw::VarFromLStr("new"))); }),
        Bind(h.library, "VInts", [](std::vector<int32_t>& x) {
            // Taken before the push, so the result shows what arrived and the variable shows what
            // was written back: AI grows to three elements with AI[2] = 9, and 3 * 10 + 9 gives
            // the expected 39.
            const std::string shown = Show(x);
            x.push_back(9);
            return shown;
        }),
    };
    // AF mixes kinds on purpose: AF[0] is a Float and AF[1] stays an Integer, as the PValues case
    // shows. AN is an array without elements, and U is never assigned, so it stands for the
    // undefined variable.
    const std::string prelude =
        "I := 7; F := 2.5; G := -3.0; S := 'text'; B := TRUE;"
        "ARRAY(AI, 2); AI[0] := 1; AI[1] := -2; ARRAY(AF, 2); AF[0] := 0.5; AF[1] := 3;"
        "ARRAY(AS, 2); AS[0] := 'a'; AS[1] := 'b'; ARRAY(AN, 0);";
    // A case's text continues this assignment and may go on with further statements, which is how
    // the VAR cases append the variable's new value to RESULT.
    const std::string call = "RESULT := ";
    struct Case {
        const char* call;  // the bound function's call, after the prelude
        const char* outcome;
    };
    // Messages name a variable's kind with VAR in front, so G gives VAR FLOAT where the literal
    // 2.5 gives FLOAT. An unassigned U is VOID to a typed value parameter, but a reference
    // receives the default of its type: 0, FALSE or an empty string.
    const Case cases[] = {
        {"PInt(7)", "Integer 7"},
        {"PInt(-2147483647 - 1)", "Integer -2147483648"},
        {"PInt(2.5)", "Funktion PINT expects type INTEGER instead of type FLOAT at argument 1"},
        {"PInt(G)", "Funktion PINT expects type INTEGER instead of type VAR FLOAT at argument 1"},
        {"PInt('7')", "Funktion PINT expects type INTEGER instead of type STRING at argument 1"},
        {"PInt(TRUE)", "Funktion PINT expects type INTEGER instead of type BOOLEAN at argument 1"},
        {"PInt(AI)", "Funktion PINT expects type INTEGER instead of type VAR ARRAY at argument 1"},
        {"PInt(U)", "Funktion PINT expects type INTEGER instead of type VOID at argument 1"},
        {"PDouble(2.5)", "Float 2.5"},
        {"PDouble(-0.125)", "Float -0.125"},
        {"PDouble(1E300)", "Float 1.0000000000000001e+300"},
        {"PDouble(7)", "Float 7"},
        {"PDouble(G)", "Float -3"},
        {"PDouble('2.5')", "Funktion PDOUBLE expects type INTEGER/FLOAT instead of type STRING at argument 1"},
        {"PDouble(TRUE)", "Funktion PDOUBLE expects type INTEGER/FLOAT instead of type BOOLEAN at argument 1"},
        {"PDouble(AF)", "Funktion PDOUBLE expects type INTEGER/FLOAT instead of type VAR ARRAY at argument 1"},
        {"PBool(TRUE)", "Boolean true"},
        {"PBool(1 = 2)", "Boolean false"},
        {"PBool(1)", "Funktion PBOOL expects type BOOLEAN instead of type INTEGER at argument 1"},
        {"PBool('TRUE')", "Funktion PBOOL expects type BOOLEAN instead of type STRING at argument 1"},
        {"PString('text')", "String 'text'"},
        {"PString('')", "String ''"},
        {"PString(7)", "Funktion PSTRING expects type STRING instead of type INTEGER at argument 1"},
        {"PString(2.5)", "Funktion PSTRING expects type STRING instead of type FLOAT at argument 1"},
        {"PString(AS)", "Funktion PSTRING expects type STRING instead of type VAR ARRAY at argument 1"},
        {"PView(S + 'x')", "String 'textx'"},
        {"PView(B)", "Funktion PVIEW expects type STRING instead of type VAR BOOLEAN at argument 1"},
        {"PVariant(7)", "Integer 7"},
        {"PVariant(2.5)", "Float 2.5"},
        {"PVariant('text')", "String 'text'"},
        {"PVariant(FALSE)", "Boolean false"},
        {"PVariant(AI)", "Array [Integer 1, Integer -2]"},
        {"PVariant(AN)", "Array []"},
        {"PVariant(U)", "Variable U is not defined."},
        {"PInts(AI, 0)", "[Integer 1, Integer -2]"},
        {"PInts(AN, 0)", "[]"},
        {"PInts(AF, 0)", "Argument 1[0] holds a value of type FLOAT; INTEGER expected"},
        {"PInts(AS, 0)", "Argument 1[0] holds a value of type STRING; INTEGER expected"},
        {"PInts(7, 0)", "Funktion PINTS expects type ARRAY instead of type INTEGER at argument 1"},
        {"PFloats(AF, 0)", "[Float 0.5, Float 3]"},
        {"PFloats(AI, 0)", "[Float 1, Float -2]"},
        {"PFloats(AS, 0)", "Argument 1[0] holds a value of type STRING; INTEGER/FLOAT expected"},
        {"PStrings(AS, 0)", "[String 'a', String 'b']"},
        {"PStrings(AI, 0)", "Argument 1[0] holds a value of type INTEGER; STRING expected"},
        {"PStrings('ab', 0)", "Funktion PSTRINGS expects type ARRAY instead of type STRING at argument 1"},
        {"PValues(AF, 0)", "[Float 0.5, Integer 3]"},
        {"POpen", "[]"},
        {"POpen(2.5, 7, G)", "[Float 2.5, Float 7, Float -3]"},
        {"POpen(1, 'x')", "Funktion POPEN expects type INTEGER/FLOAT OPEN instead of type STRING at argument 2"},
        {"POpen(AF)", "Funktion POPEN expects type INTEGER/FLOAT OPEN instead of type VAR ARRAY at argument 1"},
        {"ROpen(1, 2, I)", "[Integer 1, Integer 2, Integer 7]"},
        {"ROpen(2.5)", "Funktion ROPEN expects type INTEGER OPEN instead of type FLOAT at argument 1"},
        {"VInt(I); RESULT := RESULT + ' -> ' + FORMAT('%d', I)", "Integer 7 -> 8"},
        {"VInt(U); RESULT := RESULT + ' -> ' + FORMAT('%d', U)", "Integer 0 -> 1"},
        {"VInt(F)", "Argument 1 holds a value of type FLOAT; INTEGER expected"},
        {"VInt(S)", "Argument 1 holds a value of type STRING; INTEGER expected"},
        {"VInt(7)", "Function VINT expects VARIABLE at argument 1"},
        {"VDouble(F); RESULT := RESULT + ' -> ' + FORMAT('%.2f', F)", "Float 2.5 -> 5.00"},
        {"VDouble(U); RESULT := RESULT + ' -> ' + FORMAT('%.2f', U)", "Float 0 -> 0.00"},
        {"VDouble(I)", "Argument 1 holds a value of type INTEGER; FLOAT expected"},
        {"VBool(B); IF NOT B THEN RESULT := RESULT + ' -> FALSE'", "Boolean true -> FALSE"},
        {"VBool(I)", "Argument 1 holds a value of type INTEGER; BOOLEAN expected"},
        {"VString(S); RESULT := RESULT + ' -> ' + S", "String 'text' -> text!"},
        {"VString(U); RESULT := RESULT + ' -> ' + U", "String '' -> !"},
        {"VString(B)", "Argument 1 holds a value of type BOOLEAN; STRING expected"},
        {"VVariant(S); RESULT := RESULT + ' -> ' + S", "String 'text' -> new"},
        {"VVariant(U); RESULT := RESULT + ' -> ' + U", "unassigned -> new"},
        // What is written back meets the variable's own check.
        {"VVariant(AI)", "Variable AI expects type ARRAY instead of type STRING."},
        {"VInts(AI); RESULT := RESULT + ' -> ' + FORMAT('%d', LENGTH(AI) * 10 + AI[2])", "[Integer 1, Integer -2] -> 39"},
        {"VInts(U); RESULT := RESULT + ' -> ' + FORMAT('%d', LENGTH(U) * 10 + U[0])", "[] -> 19"},
        {"VInts(AF)", "Argument 1[0] holds a value of type FLOAT; INTEGER expected"},
        {"VInts(I)", "Argument 1 holds a value of type INTEGER; ARRAY expected"},
    };
    // Every case runs the prelude again and starts without the variables of the one before.
    // Otherwise the Integer that VInt(U) leaves in U would make the later VDouble(U) fail.
    for (const Case& c : cases) {
        std::string outcome;
        try {
            outcome = fw::VarToStr(h.Run(prelude + call + c.call));
        } catch (const ERuntimeError& e) {
            outcome = e.Message();
            // Cuts the message down to its middle, from after the first colon and space to before
            // the last position mark. Argument 1 holds a value of type FLOAT; INTEGER expected is
            // such a remainder.
            const size_t start = outcome.find(": ") + 2;
            outcome = outcome.substr(start, outcome.rfind(" [Position ") - start);
        } catch (const fw::Exception& e) {
            // No expected outcome starts with these words, so an error of another class fails the
            // case and shows its own message.
            outcome = "not a run-time error: " + e.Message();
        }
        EXPECT_EQ(outcome, c.outcome) << c.call;
    }
}

// ---------------------------------------------------------------- failures

TEST(Bind, ExceptionsOfTheCallableAreRunTimeErrorsAtTheCall) {
    Host h;
    int calls = 0;
    // Throws a standard exception for 1 and one of the framework's for 2, to show that both reach
    // the script as the same kind of error. The counter proves that the body ran.
    auto fail = Bind(h.library, "Fail", [&](int x) -> int {
        ++calls;
        if (x == 1) throw std::runtime_error("boom");
        if (x == 2) throw fw::EConvertError("bad value");
        return x;
    });
    // Changes its parameter before it throws, so a write-back after a failed call would leave 6 in
    // X instead of 5.
    auto inc = Bind(h.library, "IncOrFail", [](int& x) {
        ++x;
        throw std::out_of_range("no room");
    });

    // Positions count characters from 1 across the whole text, and the carriage return and line
    // feed count one each: RESULT starts at 10 and Fail at 20.
    EXPECT_EQ(h.RunError("X := 0;\r\nRESULT := Fail(1); X := 1"), "Runtimeerror: boom [Position 20]");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fw::VarToInt(h.script.GetVar("X")), 0);  // the script stopped there
    // The position is that of the call inside the expression, not of the statement, which starts
    // at 1.
    EXPECT_EQ(h.RunError("RESULT := 1 + Fail(2)"), "Runtimeerror: bad value [Position 15]");
    // The innermost call is the one reported.
    EXPECT_EQ(h.RunError("RESULT := Fail(Fail(1))"), "Runtimeerror: boom [Position 16]");
    // Nothing is written back from a call that failed.
    EXPECT_EQ(h.RunError("X := 5; IncOrFail(X)"), "Runtimeerror: no room [Position 9]");
    EXPECT_EQ(fw::VarToInt(h.script.GetVar("X")), 5);
}

// ---------------------------------------------------------------- members

class Calculator {
public:
    // Reads the offset on each call and counts the calls, so the test can tell whether the binding
    // works on the object itself or on a copy.
    int Add(int a, int b) {
        ++calls_;
        return a + b + offset_;
    }
    std::string Name() const { return "calc"; }
    // Const and noexcept are part of the member pointer's type, so this checks that Bind accepts
    // both, together with a reference parameter.
    void Store(double& into) const noexcept { into = 2.5; }
    int Calls() const { return calls_; }

    // Public so that the test can change it between two calls.
    int offset_ = 100;

private:
    int calls_ = 0;
};

TEST(Bind, MemberFunctionsOnAnObject) {
    Host h;
    // The binding works on this object through a pointer, so it has to outlive the calls. Being
    // declared before the handles, it is destroyed after them.
    Calculator calculator;
    // Gives Bind a pointer to a const object, through which only const methods can be bound.
    const Calculator& reader = calculator;
    auto add = Bind(h.library, "Add", &calculator, &Calculator::Add);
    auto name = Bind(h.library, "CalcName", &reader, &Calculator::Name);
    auto store = Bind(h.library, "Store", &calculator, &Calculator::Store);

    EXPECT_EQ(add.Declaration(), "Add(INTEGER, INTEGER): INTEGER");
    EXPECT_EQ(store.Declaration(), "Store(VAR FLOAT)");
    // Each call adds the offset of 100: 103 + 107 = 210.
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Add(1, 2) + Add(3, 4)")), 210);
    EXPECT_EQ(calculator.Calls(), 2);
    // Changed after binding and seen by the next call, which returns 1 + 2 + 0 = 3.
    calculator.offset_ = 0;
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Add(1, 2)")), 3);
    EXPECT_EQ(fw::VarToStr(h.Run("RESULT := CalcName")), "calc");
    EXPECT_EQ(fw::VarToReal(h.Run("Store(RESULT)")), 2.5);

    // A typed null pointer is refused when binding, not at the first call from a script.
    Calculator* none = nullptr;
    EXPECT_EQ(MessageOf([&] { (void)Bind(h.library, "Other", none, &Calculator::Add); }),
              "Bind: no object or method for Other");
}

// ---------------------------------------------------------------- lifetimes

TEST(Bind, TheHandleOwnsTheFunction) {
    Host h;
    auto twice = Bind(h.library, "Twice", [](int x) { return 2 * x; });
    // Compiled before the handle moves, so the tree already refers to the function and the runs
    // below use that same tree.
    h.script.SetText("RESULT := Twice(4)");
    h.script.Compile();

    // Ownership moves without registering anew. The source handle becomes empty: it tests false
    // and has no declaration.
    TBinding moved = std::move(twice);
    EXPECT_FALSE(twice);
    EXPECT_EQ(twice.Declaration(), "");
    h.script.Execute();
    EXPECT_EQ(fw::VarToInt(h.script.GetScriptResult()), 8);

    // Resetting the handle that owns the function removes it from the library at once, even though
    // a compiled script still uses it.
    moved.Reset();
    EXPECT_EQ(h.library.GetFunction("TWICE"), nullptr);
    // The compiled tree keeps the descriptor, which no longer has a body.
    EXPECT_EQ(MessageOf<ERuntimeError>([&] { h.script.Execute(); }),
              "Runtimeerror: Can't evaluate function TWICE. Event OnEval not definied! [Position 11]");
    // The name is free again.
    auto again = Bind(h.library, "Twice", [](int x) { return 3 * x; });
    // Run sets a new text, so this compiles against the second binding and gives 3 * 4 = 12.
    EXPECT_EQ(fw::VarToInt(h.Run("RESULT := Twice(4)")), 12);
}

TEST(Bind, TheLibraryMayGoFirst) {
    // Held by pointer so that the test can destroy the library while the handle and the script are
    // still in use.
    auto library = std::make_unique<TFuncs>();
    // The use count shows how many copies of the callable are alive, because each copy captures
    // this pointer.
    auto shared = std::make_shared<int>(7);
    TBinding value = Bind(*library, "Value", [shared] { return *shared; });
    TScript script;
    script.SetFunctions(library.get());
    script.SetText("RESULT := Value");
    script.Compile();

    // The name was resolved when the script was compiled, so running it needs no lookup in the
    // library. The handle's function notices the loss and reports no library.
    library.reset();
    EXPECT_EQ(value.Func()->Funcs(), nullptr);
    // The tree still holds the descriptor and calls the callable.
    script.Execute();
    EXPECT_EQ(fw::VarToInt(script.GetScriptResult()), 7);
    EXPECT_EQ(shared.use_count(), 3);  // here, in the handle's TFunc and in the descriptor
    // Lets go of both copies of the callable, the handle's and the descriptor's, although the
    // compiled script still exists. Only the local pointer is left, so the count falls from 3 to
    // 1.
    value.Reset();
    EXPECT_EQ(shared.use_count(), 1);
}

// ---------------------------------------------------------------- handlers

TEST(TFuncHandlers, MayLeaveOutTheSender) {
    Host h;
    // Set up by hand instead of through Bind: declaration, handler, then library. Host comes first
    // in the test, so its library outlives both functions.
    TFunc twice;
    twice.SetDeclaration("Twice(INTEGER): INTEGER");
    // Arguments count from 0 here, unlike in the error messages, so Int(0) is the first one.
    twice.SetOnEval([](TArgList& args, fw::Variant& result) { result = fw::VarFromInt(2 * args.Int(0)); });
    twice.SetFuncs(&h.library);
    std::string seen;
    TFunc log;
    log.SetDeclaration("Log(STRING)");
    // Log declares no result, and its handler may leave out that parameter as well as the sender.
    log.SetOnEval([&seen](TArgList& args) { seen += args.String(0); });
    log.SetFuncs(&h.library);

    EXPECT_EQ(fw::VarToInt(h.Run("Log('a'); Log('b'); RESULT := Twice(5)")), 10);
    // One letter for each call, in script order, so each Log ran exactly once.
    EXPECT_EQ(seen, "ab");
}

}  // namespace
}  // namespace Script
