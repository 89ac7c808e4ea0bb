// The script component's data items and the function library.

#include <gtest/gtest.h>

#include "Script/builtins/Builtins.h"
#include "Script/errors/ScriptExceptions.h"
#include "support/Messages.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

// Checks a script component from the host's side, then the function library it calls into. A
// script keeps constants and variables in one ordered list under names that ignore case; the tests
// reach it through lookups, through SetVar and SetConst, and by compiling or running a text. A
// library is attached by the constructor or by SetFunctions, and the script must notice when it is
// destroyed. Each test builds its own objects, so none depends on another having run.
TEST(ScriptComponent, StartsWithTheSixConstants) {
    TScript s;
    ASSERT_EQ(s.DataItemCount(), 6);
    const char* names[] = {"TRUE", "FALSE", "STRING", "INTEGER", "FLOAT", "BOOLEAN"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.DataItems(i)->Name, names[i]);
    EXPECT_EQ(s.FindDataItem("tRuE"), s.DataItems(0));
    ASSERT_NE(s.GetConstant("Integer"), nullptr);
    EXPECT_EQ(s.GetConstant("Integer")->Value.IntValue(), 2);
    EXPECT_TRUE(s.GetScriptResult().IsEmpty());
    EXPECT_TRUE(s.Exceptions());
    EXPECT_EQ(s.Functions(), nullptr);
}

TEST(ScriptComponent, ConstantsAndVariables) {
    TScript s;
    // The name clashes in spite of its case, and the message repeats it as the caller wrote it,
    // not as the stored TRUE.
    EXPECT_EQ(MessageOf([&] { s.SetConst("true", fw::VarFromInt(1)); }), "Name true already defined");
    // Reading an unknown name adds an empty variable under it, which is why the SetConst below is
    // refused.
    EXPECT_TRUE(s.GetVar("Fresh").IsEmpty());
    EXPECT_NE(dynamic_cast<TVariable*>(s.FindDataItem("FRESH")), nullptr);
    EXPECT_EQ(MessageOf([&] { s.SetConst("fresh", fw::VarFromInt(1)); }), "Name fresh already defined");

    fw::Variant a = fw::VarArrayCreate(0, 1, fw::varVariant);
    // The script must hold its own copy of the array: the element put into the host's array
    // afterwards may not show up in A.
    s.SetVar("A", a);
    fw::VarArrayPut(a, fw::VarFromInt(5), 0);
    EXPECT_TRUE(fw::VarArrayGet(s.GetVar("A"), 0).IsEmpty());

    // A constant's name is no variable: refused, nothing changes.
    const int before = s.DataItemCount();
    EXPECT_THROW(s.SetVar("TRUE", fw::VarFromInt(1)), fw::Exception);
    EXPECT_THROW(s.GetVar("TRUE"), fw::Exception);
    EXPECT_EQ(s.DataItemCount(), before);
    EXPECT_TRUE(s.GetConstant("TRUE")->Value.BoolValue());
}

TEST(ScriptComponent, HostValuesOfEveryTypeAreSafe) {
    TScript s;
    // Element 0 is an array with no elements (bounds 0 to -1) and element 1 stays empty, so both
    // must survive inside another array.
    fw::Variant nested = fw::VarArrayCreate(0, 1, fw::varVariant);
    fw::VarArrayPut(nested, fw::VarArrayCreate(0, -1, fw::varVariant), 0);
    const fw::Variant values[] = {fw::Variant(), fw::Variant::Null(), fw::Variant::FromSmallint(-3),
                                  fw::VarFromInt(1), fw::Variant::FromSingle(1.5f), fw::VarFromReal(2.5),
                                  fw::Variant::FromCurrencyScaled(15000), fw::Variant::FromDate(3.25),
                                  fw::Variant::FromWide(u"w"), fw::VarFromBool(true), fw::Variant::FromByte(7),
                                  fw::VarFromLStr("s"), nested};
    int i = 0;
    for (const auto& v : values) {
        std::string name = "V" + std::to_string(i++);
        s.SetVar(name, v);
        // Constants and variables share one set of names, so the constant needs its own: V0 goes
        // with CV0.
        s.SetConst("C" + name, v);
        EXPECT_EQ(s.GetVar(name).Type(), v.Type());
    }
}

// Reading the tree builds a long script's packed statements, so a script
// that may not change cannot hand it out.
template <typename S>
concept HandsOutItsTree = requires(S& script) { script.Tree(); };
static_assert(!HandsOutItsTree<const TScript>);
// Shows that the concept can hold at all; without it, a misspelt member would make the assertion
// above pass for the wrong reason.
static_assert(HandsOutItsTree<TScript>);

// A host reads RESULT without making it: a script that never named it, or
// declared it a constant, has none.
TEST(ScriptComponent, ResultVariableIsTheVariableResultOnly) {
    TFuncs funcs;
    TScript script(funcs, "X := 1");
    script.Execute();
    EXPECT_EQ(script.ResultVariable(), nullptr);
    EXPECT_EQ(script.FindDataItem("RESULT"), nullptr);  // asking made nothing

    // The assignment never runs, but compiling it names RESULT, so the variable exists and is
    // still empty.
    script.SetText("IF FALSE THEN RESULT := 2");
    script.Execute();
    ASSERT_NE(script.ResultVariable(), nullptr);
    EXPECT_TRUE(script.ResultVariable()->Value.IsEmpty());

    script.SetText("result := 'done'");
    script.Execute();
    ASSERT_NE(script.ResultVariable(), nullptr);
    EXPECT_EQ(fw::VarToStr(script.ResultVariable()->Value), "done");

    // The variable from the previous text has to be gone, and the constant that now bears the name
    // must not be returned in its place.
    script.SetText("CONST RESULT = 3; X := RESULT");
    script.Execute();
    EXPECT_EQ(script.ResultVariable(), nullptr);
}

TEST(ScriptComponent, DestroyingTheLibraryClearsTheReference) {
    TScript s;
    // Allocated on the heap so that it can die before the script that refers to it.
    auto* lib = new TFuncs;
    s.SetFunctions(lib);
    EXPECT_EQ(s.Functions(), lib);
    delete lib;
    EXPECT_EQ(s.Functions(), nullptr);
}

TEST(ScriptComponent, OwnerDestroysWhatItOwns) {
    auto* owner = new fw::TComponent(nullptr);
    auto* lib = new TFuncs(owner);
    auto* script = new TScript(owner);
    script->SetFunctions(lib);
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;  // no leak, no dangling reference (checked under the sanitizers)
}

TEST(FunctionLibrary, HoldsTheBuiltinsInOrder) {
    TFuncs lib;
    ASSERT_EQ(lib.Count(), kBuiltinCount);
    const char* names[] = {"SCRIPT", "BEGIN", "SET", "ARRAY", "'ELEMENT", "TYPE", "IF", "ELSE", "WHILE",
                           "REPEAT", "FOR", ">", "<", "=", "<>", ">=", "<=", "NOT", "AND", "OR", "XOR",
                           "~", "+", "-", "*", "/", "DIV", "MOD", "INC", "DEC", "ROUND", "TRUNC", "INT",
                           "FRAC", "LENGTH", "INSERT", "DELETE", "COPY", "POS", "STRTOINT", "INTTOSTR",
                           "FORMAT", "NOW", "FORMATDATETIME", "COPYRIGHT"};
    // Ties the list to the count at compile time, so the loop below cannot run past its end.
    static_assert(sizeof names / sizeof names[0] == kBuiltinCount);
    for (int i = 0; i < kBuiltinCount; ++i) EXPECT_EQ(lib.Functions(i)->Name, names[i]);
    EXPECT_EQ(lib.GetFunction("BEGIN"), lib.Functions(1));
    EXPECT_NE(lib.GetFunction("SCRIPT"), lib.GetFunction("BEGIN"));
    EXPECT_NE(dynamic_cast<TBeginFunc*>(lib.GetFunction("SCRIPT")), nullptr);
    EXPECT_NE(dynamic_cast<TBeginFunc*>(lib.GetFunction("BEGIN")), nullptr);
    EXPECT_NE(lib.GetFunction("'ELEMENT"), nullptr);
    // Unlike the script's data items, functions are looked up by exact case.
    EXPECT_EQ(lib.GetFunction("begin"), nullptr);
    EXPECT_EQ(lib.GetFunction("Begin"), nullptr);
    // Index 10 is FOR and index 41 is FORMAT, counted from 0 in the list above.
    EXPECT_EQ(lib.Functions(10)->Params.size(), 5u);
    EXPECT_EQ(lib.Functions(41)->Params[1], atOpen | atAdd);
}

TEST(FunctionLibrary, AddAndDelete) {
    TFuncs lib;
    // The lower-case name is stored as BEGIN, hence the clash and the spelling in the message.
    auto dup = std::make_shared<TCompFunction>("begin", atVoid, std::vector<TArgType>{atVoid});
    EXPECT_EQ(MessageOf([&] { lib.AddFunction(dup); }), "A function with this name (\"BEGIN\") is already existing");
    EXPECT_EQ(lib.Count(), kBuiltinCount);

    TFunction* builtin = lib.GetFunction("BEGIN");
    lib.DeleteFunction(builtin);
    // Repeating the deletion has no effect: the count drops by one, not two.
    lib.DeleteFunction(builtin);
    EXPECT_EQ(lib.Count(), kBuiltinCount - 1);
    lib.AddFunction(dup);
    EXPECT_EQ(lib.GetFunction("BEGIN"), dup.get());
    // The new function goes to the end; the place BEGIN had at index 1 is not kept for it.
    EXPECT_EQ(lib.Functions(kBuiltinCount - 1), dup.get());
}

TEST(FunctionLibrary, CompiledCallsOutliveDeletedDescriptors) {
    Fixture f;
    int calls = 0;
    auto fn = AddLambda(f.library, "PING", atVoid, {}, [&](const TArgs&, fw::Variant&) { ++calls; });
    auto tree = Call(f.script, "PING", 1);
    f.library.DeleteFunction(fn.get());
    // Drops the test's own reference after the library's, so the compiled call alone must keep the
    // function usable.
    fn.reset();
    fw::Variant v;
    tree->Eval(v);
    EXPECT_EQ(calls, 1);
}

TEST(ScriptComponent, VariablesListsTheVariablesInTheirOrder) {
    TFuncs library;
    TScript s;
    s.SetFunctions(&library);
    s.SetText("CONST K = 1; B := K; A := B + 1; C := A");
    s.Compile();
    s.SetVar("Preset", fw::VarFromInt(7));
    std::vector<std::string> names;
    for (TVariable* v : s.Variables()) names.push_back(v->Name);
    // Order of first appearance in the text, then the variable the host added; K is left out as a
    // constant.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C", "PRESET"}));
    EXPECT_TRUE(s.Variables()[0]->Value.IsEmpty());
    s.Execute();
    // K is 1, so B is 1, A is 2 and C, at index 2, is 2.
    EXPECT_EQ(s.Variables()[2]->Value.IntValue(), 2);
}
