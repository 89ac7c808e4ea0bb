/*
 * Tests host functions that scripts can call: a TFunc parses declaration text into a name,
 * parameter flags and result flags, and attaching it puts a descriptor of them into a TFuncs
 * library. A script compiled against that library keeps the descriptor in its tree, and running
 * the call reaches the handler, which reads a TArgList and writes the result. Component, library
 * and compiled tree can thus hold one descriptor with different lifetimes, so many cases check who
 * lets go when one is destroyed, moved or detached. The declaration must be set before attaching;
 * the handler may change later.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Messages.h"
#include "Script/builtins/Builtins.h"
#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Properties.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {
using testing_support::MessageOf;

namespace {

using ::testing::HasSubstr;

// Argument indexes in a handler count from 0, and the result goes out through the reference:
// Twice(21) reads 21 at index 0 and leaves 42 in result.
TOnEvalEvent Doubler() {
    return [](fw::TComponent*, TArgList& args, fw::Variant& result) { result = fw::VarFromInt(2 * args.Int(0)); };
}

// A library for the test's host functions, and scripts run against it.
class HostFuncs : public ::testing::Test {
protected:
    // Declares func, gives it the handler when there is one, and attaches it.
    void AttachFunc(TFunc& func, const std::string& declaration, TOnEvalEvent handler = {}) {
        // The declaration comes before SetFuncs because attaching registers the name and flags as
        // they stand at that moment; a declaration set afterwards waits for the next attachment.
        func.SetDeclaration(declaration);
        // Without a handler the function is still registered and can be looked up, which is enough
        // for the tests that never call it.
        if (handler) func.SetOnEval(std::move(handler));
        func.SetFuncs(&library);
    }
    // Compiles and runs text against the library; RESULT afterwards.
    fw::Variant Run(const std::string& text) {
        TScript script;
        // The library has to be set before the text is compiled, since compiling resolves function
        // names in it. The script is local, so its tree is gone once the result has been returned.
        script.SetFunctions(&library);
        script.SetText(text);
        script.Execute();
        return script.GetScriptResult();
    }

    // As a fixture member the library outlives the TFunc locals of a test body, so those leave it
    // while it still exists. Tests of the opposite order make a library of their own.
    TFuncs library;
};

// The value is captured by copy, so the handler stays valid after this function has returned.
TOnEvalEvent Returns(int32_t value) {
    return [value](fw::TComponent*, TArgList&, fw::Variant& r) { r = fw::VarFromInt(value); };
}

// ---------------------------------------------------------------- grammar

struct DeclCase {
    const char* Text;
    // Expected in upper case whatever the case in Text, because names are stored folded:
    // "f(integer, ...)" gives "F".
    const char* Name;
    // One entry per declared parameter. An empty pair of brackets gives the single flag 0x20
    // (VOID), not an empty list.
    std::vector<TArgType> Params;
    // 0x20 (VOID) where the text declares no result.
    TArgType Result;
};

class DeclarationTest : public ::testing::TestWithParam<DeclCase> {};

// The text is kept exactly as assigned, spaces and case included, while the name and flags come
// from the parse.
TEST_P(DeclarationTest, ParsesToFlags) {
    const DeclCase& c = GetParam();
    TFunc func;
    func.SetDeclaration(c.Text);
    EXPECT_EQ(func.Declaration(), c.Text);
    EXPECT_EQ(func.FunctionName(), c.Name);
    EXPECT_EQ(func.ParamFlags(), c.Params);
    EXPECT_EQ(func.ResultFlags(), c.Result);
}

// Flags are a union of kinds and modifiers. The kinds are BOOLEAN 0x01, INTEGER 0x02, FLOAT 0x04,
// STRING 0x08, ARRAY 0x10 and VOID 0x20; MULT is 0x02 + 0x04 = 0x06, ADD adds STRING for 0x0E, and
// ALL is the six together, 0x3F. OPEN adds 0x40, VAR 0x80 and FUNC 0x100, so VAR INTEGER OPEN is
// 0x80 + 0x02 + 0x40 = 0xC2 and FUNC STRING OPEN is 0x100 + 0x08 + 0x40 = 0x148.
INSTANTIATE_TEST_SUITE_P(
    Grammar, DeclarationTest,
    ::testing::Values(
        DeclCase{"Twice(INTEGER): INTEGER", "TWICE", {0x02}, 0x02},
        DeclCase{"Nothing()", "NOTHING", {0x20}, 0x20},
        DeclCase{"  Spaced ( )  ", "SPACED", {0x20}, 0x20},
        DeclCase{"F(VAR INTEGER OPEN)", "F", {0xC2}, 0x20},
        DeclCase{"F(FUNC ALL)", "F", {0x13F}, 0x20},
        DeclCase{"F(): MULT", "F", {0x20}, 0x06},
        DeclCase{"F(): VAR INTEGER", "F", {0x20}, 0x82},
        DeclCase{"F(): FUNC STRING OPEN", "F", {0x20}, 0x148},
        DeclCase{"f(integer, float, string, boolean, array, mult, add, all, void): Boolean", "F",
                 {0x02, 0x04, 0x08, 0x01, 0x10, 0x06, 0x0E, 0x3F, 0x20}, 0x01},
        DeclCase{"F(VAR Add Open, Func Void)", "F", {0xCE, 0x120}, 0x20},
        // Nothing after the result is examined, not even a lexical error.
        DeclCase{"F(STRING): STRING and more ) ( ,", "F", {0x08}, 0x08},
        DeclCase{"F(STRING) garbage", "F", {0x08}, 0x20}));

struct BadDeclCase {
    const char* Text;
    // Looked for as a part of the exception's message, which may carry more text around it.
    TMessageId Message;
    int32_t Position;  // of the token last tested
};

class BadDeclarationTest : public ::testing::TestWithParam<BadDeclCase> {};

// Unlike the empty text, a text that fails to parse has already been stored, so Declaration()
// returns it after the exception.
TEST_P(BadDeclarationTest, RaisesSyntaxErrorAtTheToken) {
    const BadDeclCase& c = GetParam();
    TFunc func;
    try {
        func.SetDeclaration(c.Text);
        // FAIL records the failure and returns from the test; by default it throws nothing, so the
        // handler below does not see it.
        FAIL() << "no error for " << c.Text;
    } catch (const ESyntaxError& e) {
        EXPECT_THAT(e.Message(), HasSubstr(LoadStr(c.Message))) << c.Text;
        EXPECT_EQ(e.Position(), c.Position) << c.Text;
    }
    EXPECT_EQ(func.Declaration(), c.Text);
}

// Positions count characters from 1. When the tokens run out, the error points at the last one
// read: "F(INTEGER" reports 3, where INTEGER starts, and "F():" reports 4, the colon. A text with
// no token at all reports -1. Otherwise it is the token that did not fit, as in
// "F(INTEGER,,STRING)", where the second comma is character 11.
INSTANTIATE_TEST_SUITE_P(
    Grammar, BadDeclarationTest,
    ::testing::Values(BadDeclCase{"Twice", cpeBrackLeftExpected, 1},
                      BadDeclCase{"Twice INTEGER", cpeBrackLeftExpected, 7},
                      BadDeclCase{"(INTEGER)", cpeNameExpected, 1},
                      BadDeclCase{"   ", cpeNameExpected, -1},
                      BadDeclCase{"F(INTEGER", cpeBrackRightExpected, 3},
                      BadDeclCase{"F(INTEGER; STRING)", cpeBrackRightExpected, 10},
                      BadDeclCase{"F(NUMBER)", cpeTypeExpected, 3},
                      BadDeclCase{"F(VAR FUNC INTEGER)", cpeTypeExpected, 7},
                      BadDeclCase{"F(INTEGER,,STRING)", cpeTypeExpected, 11},
                      BadDeclCase{"F(INTEGER,)", cpeTypeExpected, 11},
                      BadDeclCase{"F(OPEN)", cpeTypeExpected, 3},
                      BadDeclCase{"F():", cpeTypeExpected, 4},
                      BadDeclCase{"F(): 12", cpeTypeExpected, 6},
                      BadDeclCase{"F(BEGIN)", cpeTypeExpected, 3}));

TEST(Declaration, EmptyIsAPlainExceptionAndChangesNothing) {
    TFunc func;
    func.SetDeclaration("G(STRING): BOOLEAN");
    try {
        // The empty text is refused before anything is stored or parsed, so the text, parameter
        // flags and result of the earlier declaration survive together.
        func.SetDeclaration("");
        FAIL();
    } catch (const EScriptError&) {
        // This handler stands before the one for fw::Exception, which would otherwise accept a
        // script error as well and hide the difference being tested.
        FAIL() << "not a script error";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "Invlaid expression for Declaration \"\"");
    }
    EXPECT_EQ(func.Declaration(), "G(STRING): BOOLEAN");
    EXPECT_EQ(func.ParamFlags(), std::vector<TArgType>{atString});
    EXPECT_EQ(func.ResultFlags(), atBoolean);
}

TEST(Declaration, LexicalErrorPropagatesAsSyntaxError) {
    TFunc func;
    // The open string literal fails in the tokenizer, before the grammar is applied, yet callers
    // catch the same exception type and the text is stored just as for a grammar error.
    EXPECT_THROW(func.SetDeclaration("F('unterminated"), ESyntaxError);
    EXPECT_EQ(func.Declaration(), "F('unterminated");
}

TEST(Declaration, AFailedParseKeepsWhatWasReadBeforeTheError) {
    TFunc func;
    func.SetDeclaration("Old(FLOAT): FLOAT");
    // The parse writes its findings as it goes and does not roll back. NEW and the first INTEGER
    // replace the old name and flags, NUMBER stops the parse, and the result flags stay at the
    // FLOAT of the previous declaration.
    EXPECT_THROW(func.SetDeclaration("New(INTEGER, NUMBER): STRING"), ESyntaxError);
    EXPECT_EQ(func.FunctionName(), "NEW");
    EXPECT_EQ(func.ParamFlags(), std::vector<TArgType>{atInteger});
    EXPECT_EQ(func.ResultFlags(), atFloat);  // never reached the result
}

// The parameter list is rebuilt by each parse. If a second assignment appended to it, the same
// text would leave four flags instead of two.
TEST(Declaration, AssigningTwiceLeavesOneSetOfFlags) {
    TFunc func;
    func.SetDeclaration("F(INTEGER, STRING)");
    func.SetDeclaration("F(INTEGER, STRING)");
    EXPECT_EQ(func.ParamFlags(), (std::vector<TArgType>{atInteger, atString}));
}

TEST(Declaration, ReadersConsumeFromTheFront) {
    TTokenList tokens;
    Tokenize("var integer open , rest", tokens);
    // Reads the three words as one parameter and removes them, leaving the comma at the front for
    // TestDelete.
    EXPECT_EQ(ReadParam(tokens), atVar | atInteger | atOpen);
    ASSERT_TRUE(TestDelete(tokens, ttNone, ","));
    // A word that is no parameter modifier yields 0 and stays in the list, which the next line
    // confirms.
    EXPECT_EQ(ReadParamParam(tokens), 0);
    // The qualifier is needed: a gtest body is a member of a class derived from ::testing::Test,
    // whose name would otherwise hide the token function.
    EXPECT_TRUE(Script::Test(tokens, ttBEZ, "REST"));
}

// Any text at all ends in flags or a clear error.
TEST(Declaration, ArbitraryTextNeverCrashes) {
    const std::string pieces[] = {"F", "(", ")", ",", ":", "VAR", "FUNC", "OPEN", "INTEGER", "ALL", " ",
                                  "'", "#", "$", "1.", "{", "}", "\r\n", "\x01", "\xff", ":=", "//"};
    // One component serves all the rounds, so each parse also starts from whatever state the
    // previous one left, including a failed one.
    TFunc func;
    // A fixed seed makes the sequence of texts the same on every run, so a failing text can be
    // reproduced.
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Gives 1 to 9 pieces; in the first round 12345 % 9 is 6, so the text has seven.
        const int n = 1 + static_cast<int>(seed % 9);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The index uses the upper bits because the low bits of such a generator repeat after
            // short periods. The multiplication wraps, which is well defined for unsigned values.
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        try {
            func.SetDeclaration(text);
            // A parse that succeeds leaves at least one flag, since even "F()" stands for VOID. An
            // exception of another family than fw::Exception would escape and fail the test.
            EXPECT_FALSE(func.ParamFlags().empty()) << text;
        } catch (const fw::Exception&) {
        }
    }
}

// ---------------------------------------------------------------- attaching

class Attach : public HostFuncs {};

TEST_F(Attach, RegisteredFunctionIsCallableFromAScript) {
    TFunc twice;
    AttachFunc(twice, "Twice(INTEGER): INTEGER", Doubler());
    EXPECT_EQ(library.Count(), kBuiltinCount + 1);
    ASSERT_NE(library.GetFunction("TWICE"), nullptr);
    EXPECT_EQ(library.GetFunction("TWICE"), twice.Registered().get());
    // The descriptor points back at its component, which is how a call can name the component as
    // the sender.
    EXPECT_EQ(twice.Registered()->Func, &twice);
    EXPECT_EQ(fw::VarToInt(Run("RESULT := Twice(21)")), 42);
}

TEST_F(Attach, SenderIsTheComponentAndArgumentsAreChecked) {
    TFunc func;
    fw::TComponent* sender = nullptr;
    AttachFunc(func, "Who(STRING, VAR INTEGER)", [&](fw::TComponent* s, TArgList& args, fw::Variant&) {
        sender = s;
        // The function declares no result; it answers through its VAR parameter. 'abcd' has four
        // characters, so index 1, the script's RESULT, becomes 4.
        args.SetVar(1, fw::VarFromInt(static_cast<int32_t>(args.String(0).size())));
    });
    EXPECT_EQ(fw::VarToInt(Run("Who('abcd', RESULT)")), 4);
    EXPECT_EQ(sender, &func);
    // An integer where the declaration wants a STRING ends the run with a run-time error.
    EXPECT_THROW(Run("Who(1, RESULT)"), ERuntimeError);
}

TEST_F(Attach, HandlerAssignedAfterFuncsIsTheOneThatRuns) {
    TFunc func;
    AttachFunc(func, "F(): INTEGER", Returns(1));
    TScript script;
    script.SetFunctions(&library);
    script.SetText("RESULT := F()");
    script.Compile();
    // The call finds its handler through the component's registration when it runs, so no
    // recompiling is needed. With the handler cleared, the same tree reports an error that names
    // the function.
    func.SetOnEval(Returns(2));
    script.Execute();  // compiled before the change, still sees it
    EXPECT_EQ(fw::VarToInt(script.GetScriptResult()), 2);
    func.SetOnEval(nullptr);
    EXPECT_THAT(MessageOf<ERuntimeError>([&] { script.Execute(); }),
                HasSubstr("Can't evaluate function F. Event OnEval not definied!"));
}

TEST_F(Attach, MemberHandler) {
    struct Host {
        int calls = 0;
        void Eval(fw::TComponent*, TArgList& args, fw::Variant& r) {
            ++calls;
            r = fw::VarFromReal(args.Float(0) / 2);
        }
    } host;
    TFunc half;
    // The handler keeps a pointer to host, so host has to outlive it; being declared before the
    // component, it is destroyed after it. MULT admits the integer 3, which Float(0) reads as 3.0,
    // and half of that is 1.5.
    AttachFunc(half, "Half(MULT): FLOAT", MemberHandler(&host, &Host::Eval));
    EXPECT_DOUBLE_EQ(fw::VarToReal(Run("RESULT := Half(3)")), 1.5);
    EXPECT_EQ(host.calls, 1);
}

// Under a designing owner the component remembers its library but adds no descriptor, so the count
// stays at the built-ins and Registered() is null.
TEST_F(Attach, DesignModeRegistersNothing) {
    fw::TComponent form(nullptr);
    form.SetDesigning(true);
    auto* designed = new TFuncs(&form);
    auto* func = new TFunc(&form);
    func->SetDeclaration("F()");
    func->SetFuncs(designed);
    EXPECT_EQ(func->Funcs(), designed);
    EXPECT_EQ(designed->Count(), kBuiltinCount);
    EXPECT_EQ(func->Registered(), nullptr);
    // Deleting an owned component by hand also takes it off its owner, so the form later destroys
    // just the function.
    delete designed;  // the reference still goes with the library
    EXPECT_EQ(func->Funcs(), nullptr);
}

// Names are compared without regard to case or parameters: "f(STRING)" collides with "F()", so
// there is no overloading. A refused component ends up with neither a library nor a descriptor.
TEST_F(Attach, DuplicateNamesFailAndChangeNothing) {
    TFunc first, second;
    AttachFunc(first, "F(): INTEGER", Returns(7));
    second.SetDeclaration("f(STRING)");
    EXPECT_EQ(MessageOf<fw::Exception>([&] { second.SetFuncs(&library); }),
              "A function with this name (\"F\") is already existing");
    EXPECT_EQ(second.Funcs(), nullptr);
    EXPECT_EQ(second.Registered(), nullptr);

    // The same library twice: refused, the first registration stays.
    const TCompFunction* registered = first.Registered().get();
    EXPECT_THROW(first.SetFuncs(&library), fw::Exception);
    EXPECT_EQ(first.Registered().get(), registered);
    EXPECT_EQ(library.GetFunction("F"), registered);
    EXPECT_EQ(fw::VarToInt(Run("RESULT := F()")), 7);

    // Built-in names are taken as well. The final count of one above the built-ins shows that
    // neither refused attachment left an entry behind.
    TFunc now;
    now.SetDeclaration("Now(): FLOAT");
    EXPECT_THROW(now.SetFuncs(&library), fw::Exception);
    EXPECT_EQ(library.Count(), kBuiltinCount + 1);
}

TEST_F(Attach, NewDeclarationTakesEffectOnReattach) {
    TFunc func;
    AttachFunc(func, "Old()");
    // Parsing changes the component, not the descriptor in the library, so scripts still find OLD
    // until the function is attached again.
    func.SetDeclaration("New(INTEGER)");
    EXPECT_EQ(func.Registered()->Name, "OLD");
    EXPECT_NE(library.GetFunction("OLD"), nullptr);
    func.SetFuncs(&library);  // a new name: registered first, then the old one goes
    EXPECT_EQ(library.GetFunction("OLD"), nullptr);
    ASSERT_NE(library.GetFunction("NEW"), nullptr);
    EXPECT_EQ(library.GetFunction("NEW")->Params, std::vector<TArgType>{atInteger});
    EXPECT_EQ(library.Count(), kBuiltinCount + 1);
}

TEST_F(Attach, MovingBetweenLibrariesLeavesItOnlyInTheSecond) {
    auto first = std::make_unique<TFuncs>();
    TFunc func;
    func.SetDeclaration("Twice(INTEGER): INTEGER");
    func.SetOnEval(Doubler());
    // Attached to the first library and compiled there before the move, so that a tree exists that
    // refers to the descriptor about to be replaced.
    func.SetFuncs(first.get());
    TScript compiledOnFirst;
    compiledOnFirst.SetFunctions(first.get());
    compiledOnFirst.SetText("RESULT := Twice(1)");
    compiledOnFirst.Compile();

    func.SetFuncs(&library);
    EXPECT_EQ(first->GetFunction("TWICE"), nullptr);
    EXPECT_NE(library.GetFunction("TWICE"), nullptr);
    EXPECT_EQ(fw::VarToInt(Run("RESULT := Twice(4)")), 8);
    // The tree compiled against the first library holds the old descriptor,
    // which lost its handler when it was replaced.
    EXPECT_THAT(MessageOf<ERuntimeError>([&] { compiledOnFirst.Execute(); }),
                HasSubstr("Can't evaluate function TWICE. Event OnEval not definied!"));

    // The first library's end no longer concerns the component.
    first.reset();
    EXPECT_EQ(func.Funcs(), &library);
    EXPECT_NE(library.GetFunction("TWICE"), nullptr);
}

// ---------------------------------------------------------------- lifetimes

class Lifetime : public HostFuncs {};

TEST_F(Lifetime, DestroyedComponentLeavesTheLibrary) {
    {
        TFunc func;
        AttachFunc(func, "Gone()");
        EXPECT_NE(library.GetFunction("GONE"), nullptr);
    }
    // The destructor withdraws the name by itself; no SetFuncs(nullptr) was needed beforehand.
    EXPECT_EQ(library.GetFunction("GONE"), nullptr);
    EXPECT_EQ(library.Count(), kBuiltinCount);
}

TEST_F(Lifetime, LibraryDestroyedFirstThenComponent) {
    auto first = std::make_unique<TFuncs>();
    auto func = std::make_unique<TFunc>();
    func->SetDeclaration("Twice(INTEGER): INTEGER");
    func->SetOnEval(Doubler());
    func->SetFuncs(first.get());
    // A shared reference of the test's own keeps the descriptor alive past both the library and
    // the component, so its fields can be inspected afterwards.
    auto kept = func->Registered();
    // The descriptor's handler is called as a TOnEvalEvent is.
    TConstExpr argument(fw::VarFromInt(21), -1);
    fw::Variant doubled;
    // The argument list is assembled by hand, with expressions and values in parallel arrays of
    // one entry. Both arrays and the constant must outlive the view used on them.
    TExpr* items[] = {&argument};
    const fw::Variant* values[] = {&argument.Value};
    const TArgs args(items, values, 1);
    TArgList view(args);
    kept->OnEval(func.get(), view, doubled);
    EXPECT_EQ(fw::VarToInt(doubled), 42);
    first.reset();
    EXPECT_EQ(func->Funcs(), nullptr);
    EXPECT_EQ(func->Registered(), kept);  // stays with the component, in no library
    func.reset();
    // The component's destructor empties the handler and the back pointer. Calling the empty
    // std::function then throws std::bad_function_call instead of reaching a destroyed object.
    EXPECT_FALSE(kept->OnEval);
    EXPECT_THROW(kept->OnEval(nullptr, view, doubled), std::bad_function_call);
    EXPECT_EQ(kept->Func, nullptr);
}

TEST_F(Lifetime, ComponentDestroyedWhileACompiledScriptHoldsTheCall) {
    TScript script;
    script.SetFunctions(&library);
    auto func = std::make_unique<TFunc>();
    AttachFunc(*func, "Twice(INTEGER): INTEGER", Doubler());
    script.SetText("RESULT := 1; RESULT := Twice(5)");
    script.Execute();
    EXPECT_EQ(fw::VarToInt(script.GetScriptResult()), 10);

    // The tree from the previous run stays compiled and keeps the descriptor, whose handler goes
    // with the component. The next run therefore reaches the call and fails there: Twice starts at
    // character 24 of the text.
    func.reset();
    try {
        script.Execute();
        FAIL();
    } catch (const ERuntimeError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("Can't evaluate function TWICE. Event OnEval not definied!"));
        EXPECT_EQ(e.Position(), 24);
    }
    // Recompiling finds the name gone.
    script.SetText("RESULT := Twice(5)");
    EXPECT_THROW(script.Compile(), ESyntaxError);
}

TEST_F(Lifetime, DetachedFunctionFailsAtItsNextCall) {
    TFunc func;
    AttachFunc(func, "F(): INTEGER", Returns(3));
    TScript script;
    script.SetFunctions(&library);
    script.SetText("RESULT := F()");
    script.Compile();
    // Detaching removes the name and disarms the descriptor held by the compiled tree, so a script
    // compiled earlier cannot call a function that its host has withdrawn.
    func.SetFuncs(nullptr);
    EXPECT_EQ(library.GetFunction("F"), nullptr);
    EXPECT_EQ(func.Funcs(), nullptr);
    EXPECT_THROW(script.Execute(), ERuntimeError);
    func.SetFuncs(nullptr);  // detaching twice is harmless
}

// The owner destroys what it owns, the last inserted first. Whichever of the
// library and the component goes second has let go of the first by then,
// and the descriptor that outlives both belongs to neither.
TEST_F(Lifetime, OwnerDestroysLibraryAndComponentInEitherOrder) {
    // Told of each destruction while the component going is still whole.
    struct Witness : fw::TComponent {
        // The witness has no owner and is declared outside the form's scope, so it is still alive
        // to receive both notifications.
        Witness() : fw::TComponent(nullptr) {}
        void Watch(TFuncs* l, TFunc* f) {
            owned = l;
            func = f;
            FreeNotification(l);
            FreeNotification(f);
        }
        void Notification(fw::TComponent* c, fw::TOperation op) override {
            fw::TComponent::Notification(c, op);
            if (op != fw::TOperation::opRemove) return;
            gone.push_back(c == owned ? "library" : "func");
            // Checked at the second removal: if the library is going, F must no longer be in it,
            // and if the component is going, its library reference must be null.
            if (gone.size() == 2)
                secondLetGo = c == owned ? owned->GetFunction("F") == nullptr : func->Funcs() == nullptr;
        }
        TFuncs* owned = nullptr;
        TFunc* func = nullptr;
        std::vector<std::string> gone;
        bool secondLetGo = false;
    };
    for (bool libraryFirst : {true, false}) {
        SCOPED_TRACE(libraryFirst ? "library inserted first" : "component inserted first");
        Witness witness;
        std::shared_ptr<TCompFunction> kept;
        {
            fw::TComponent form(nullptr);
            TFuncs* owned = nullptr;
            TFunc* func = nullptr;
            if (libraryFirst) {
                owned = new TFuncs(&form);
                func = new TFunc(&form);
            } else {
                func = new TFunc(&form);
                owned = new TFuncs(&form);
            }
            func->SetDeclaration("F()");
            func->SetFuncs(owned);
            kept = func->Registered();
            ASSERT_NE(kept, nullptr);
            witness.Watch(owned, func);
        }
        // Destruction runs against the order of insertion, so inserting the library first makes
        // the component go first.
        const std::vector<std::string> order = libraryFirst ? std::vector<std::string>{"func", "library"}
                                                            : std::vector<std::string>{"library", "func"};
        EXPECT_EQ(witness.gone, order);
        EXPECT_TRUE(witness.secondLetGo);
        EXPECT_EQ(kept->Func, nullptr);
        EXPECT_FALSE(kept->OnEval);
    }
}

TEST_F(Lifetime, HandlerMayDestroyItsOwnComponent) {
    auto* func = new TFunc();
    AttachFunc(*func, "SelfDestruct(): INTEGER", [&](fw::TComponent* sender, TArgList&, fw::Variant& r) {
        // The component is destroyed while its handler is running. The result variable belongs to
        // the call, so writing to it afterwards is valid, provided the caller keeps the handler
        // alive until it returns.
        delete sender;
        r = fw::VarFromInt(1);
    });
    EXPECT_EQ(fw::VarToInt(Run("RESULT := SelfDestruct()")), 1);
    EXPECT_EQ(library.GetFunction("SELFDESTRUCT"), nullptr);
}

TEST_F(Lifetime, HandlerMayReplaceItselfOrDetach) {
    TFunc func;
    int value = 0;
    AttachFunc(func, "F(): INTEGER", [&, big = std::string(100, 'x')](fw::TComponent*, TArgList&, fw::Variant& r) {
        // Replaces the handler that is executing. The string is captured by value, so reading it
        // two lines later requires the running closure to be kept until the call ends; the result
        // is then 100 + 0.
        func.SetOnEval(Returns(2));
        func.SetFuncs(nullptr);
        r = fw::VarFromInt(static_cast<int32_t>(big.size()) + value);
    });
    EXPECT_EQ(fw::VarToInt(Run("RESULT := F()")), 100);
}

// The same where the call has arguments, which an evaluator of its own
// hands over: the handler, its captures and its arguments outlive its TFunc.
TEST_F(Lifetime, HandlerWithArgumentsMayDestroyItsOwnComponent) {
    auto* func = new TFunc();
    AttachFunc(*func, "Gone(INTEGER, INTEGER): INTEGER",
               [big = std::string(100, 'x')](fw::TComponent* sender, TArgList& args, fw::Variant& r) {
                   delete sender;
                   // Both arguments are read after the deletion: 100 + 3 * 10 + 4 = 134.
                   r = fw::VarFromInt(static_cast<int32_t>(big.size()) + args.Int(0) * 10 + args.Int(1));
               });
    EXPECT_EQ(fw::VarToInt(Run("X := 3; RESULT := Gone(X, 4)")), 134);
    EXPECT_EQ(library.GetFunction("GONE"), nullptr);
}

// Code run by the library's destruction tries to attach to it again.
TEST_F(Lifetime, AttachingToALibraryBeingDestroyedDetaches) {
    struct Reattacher : fw::TComponent {
        Reattacher(TFunc* f, TFuncs* l) : fw::TComponent(nullptr), func(f), library(l) { FreeNotification(l); }
        void Notification(fw::TComponent* c, fw::TOperation op) override {
            fw::TComponent::Notification(c, op);
            // Runs while the library is being destroyed. If this attachment were accepted, the
            // component would be left pointing at a dead library.
            if (c == library) func->SetFuncs(library);
        }
        TFunc* func;
        TFuncs* library;
    };
    auto going = std::make_unique<TFuncs>();
    TFunc func;
    func.SetDeclaration("F()");
    func.SetFuncs(going.get());
    Reattacher reattacher(&func, going.get());
    auto kept = func.Registered();
    going.reset();
    EXPECT_EQ(func.Funcs(), nullptr);
    // The descriptor is dropped here, in contrast to a plain destruction of the library, where the
    // component keeps it: the attempt to attach again ends as a full detachment.
    EXPECT_EQ(func.Registered(), nullptr);
    EXPECT_FALSE(kept->OnEval);
}

// ---------------------------------------------------------------- argument reads

struct ReadCase {
    const char* Call;
    const char* Message;
};

// HostFuncs already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TypedReadTest : public HostFuncs, public ::testing::WithParamInterface<ReadCase> {};

// Misread arguments surface as run-time errors of the call, never as UB.
TEST_P(TypedReadTest, MisreadIsARuntimeError) {
    TFunc func;
    AttachFunc(func, "Read(STRING, ALL OPEN): INTEGER", [](fw::TComponent*, TArgList& args, fw::Variant& r) {
        // The first argument selects which read to try on the second, so one handler serves the
        // whole table.
        const std::string what = args.String(0);
        if (what == "int") r = fw::VarFromInt(args.Int(1));
        if (what == "float") r = fw::VarFromInt(static_cast<int32_t>(args.Float(1)));
        if (what == "bool") r = fw::VarFromInt(args.Bool(1));
        if (what == "string") r = fw::VarFromInt(static_cast<int32_t>(args.String(1).size()));
        if (what == "missing") r = fw::VarFromInt(args.Int(5));
        if (what == "negative") r = fw::VarFromInt(args.Int(-1));
        if (what == "setvar") args.SetVar(1, fw::VarFromInt(0));
        if (what == "getarg") r = fw::VarFromInt(args.Getarg(args.GetCount()) == nullptr);
    });
    const std::string call = GetParam().Call;
    EXPECT_THAT(MessageOf<ERuntimeError>([&] { Run("RESULT := " + call); }), HasSubstr(GetParam().Message))
        << call;
}

// Messages number arguments from 1 while the handler counts from 0: index 1 is "Argument 2", index
// 5 is "Argument 6" and index -1 is "Argument 0".
INSTANTIATE_TEST_SUITE_P(Reads, TypedReadTest,
                         ::testing::Values(ReadCase{"Read('int', 'x')", "Argument 2"},
                                           ReadCase{"Read('float', TRUE)", "Argument 2"},
                                           ReadCase{"Read('bool', 1)", "Argument 2"},
                                           ReadCase{"Read('string', 1.5)", "Argument 2"},
                                           ReadCase{"Read('missing', 1)", "Argument 6 is missing"},
                                           ReadCase{"Read('negative', 1)", "Argument 0 is missing"},
                                           ReadCase{"Read('setvar', 1)", "Argument 2 is not a variable"}));

class TypedRead : public HostFuncs {};

// Reads of the kind the argument has give its value.
TEST_F(TypedRead, EachKindReadsItsValue) {
    TFunc func;
    AttachFunc(func, "Echo(STRING, ALL): STRING", [](fw::TComponent*, TArgList& args, fw::Variant& r) {
        const std::string what = args.String(0);
        if (what == "int") r = fw::VarFromLStr(std::to_string(args.Int(1)));
        if (what == "float") r = fw::VarFromLStr(std::to_string(args.Float(1)));
        if (what == "bool") r = fw::VarFromLStr(args.Bool(1) ? "yes" : "no");
        if (what == "string") r = fw::VarFromLStr("<" + args.String(1) + ">");
    });
    // An integer can be read as a float, so 3 gives "3.000000"; std::to_string prints six decimals
    // for a double. Comparisons such as 1 > 2 arrive as booleans.
    const std::pair<const char*, const char*> cases[] = {
        {"Echo('int', 7)", "7"},           {"Echo('float', 2.5)", "2.500000"}, {"Echo('float', 3)", "3.000000"},
        {"Echo('bool', TRUE)", "yes"},     {"Echo('bool', 1 > 2)", "no"},      {"Echo('string', 'ab')", "<ab>"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(Run(std::string("RESULT := ") + call).StringValue(), expected) << call;
}

TEST_F(TypedRead, GetargOutsideTheRangeIsNone) {
    TFunc func;
    AttachFunc(func, "Count(ALL OPEN): INTEGER", [](fw::TComponent*, TArgList& args, fw::Variant& r) {
        // Unlike the typed reads, Getarg answers an index below 0 or at the count with null and
        // raises nothing, so a handler can probe an OPEN list. Here that list takes three
        // arguments of different kinds.
        EXPECT_EQ(args.Getarg(-1), nullptr);
        EXPECT_EQ(args.Getarg(args.GetCount()), nullptr);
        r = fw::VarFromInt(args.GetCount());
    });
    EXPECT_EQ(fw::VarToInt(Run("RESULT := Count(1, 'a', TRUE)")), 3);
}

// ---------------------------------------------------------------- properties

class Properties : public HostFuncs {};

TEST_F(Properties, PublishedInOrderStoredWithoutDefault) {
    TFunc func;
    const auto props = func.PublishedProperties();
    // An assertion that stops the test, because the loop below indexes three entries.
    ASSERT_EQ(props.size(), 3u);
    const char* names[] = {"Declaration", "Funcs", "OnEval"};
    const fw::TPropType types[] = {fw::TPropType::String, fw::TPropType::Component, fw::TPropType::Event};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(props[i].Name, names[i]);
        EXPECT_EQ(props[i].Type, types[i]);
        EXPECT_TRUE(props[i].Stored);
        EXPECT_FALSE(props[i].Default.has_value());
    }
    // Setting properties goes through the same writers as direct calls. The declaration has to
    // precede the library, since attaching registers the name P.
    props[0].Set("P(INTEGER)");
    props[1].SetComponent(&library);
    EXPECT_EQ(func.FunctionName(), "P");
    EXPECT_EQ(props[1].GetComponent(), &library);
    EXPECT_NE(library.GetFunction("P"), nullptr);
    // A script is a component too, so the property's type check has to happen at run time. The
    // refusal leaves the earlier library in place.
    TScript notALibrary;
    EXPECT_THROW(props[1].SetComponent(&notALibrary), fw::Exception);
    EXPECT_EQ(func.Funcs(), &library);
}

// The writers have the names of their properties' documentation (SetFuncs,
// SetEvalEvent) and the names hosts have used since (SetFunctions,
// SetOnEval); both pairs do the same.
TEST(Writers, BothNamesOfEachWriterDoTheSame) {
    TFuncs library;
    TFunc first, second;
    first.SetDeclaration("F1(): INTEGER");
    // This form of handler takes no sender, and both writers accept it.
    first.SetEvalEvent([](TArgList&, fw::Variant& result) { result = fw::VarFromInt(1); });
    first.SetFuncs(&library);
    second.SetDeclaration("F2(): INTEGER");
    second.SetOnEval([](TArgList&, fw::Variant& result) { result = fw::VarFromInt(2); });
    second.SetFuncs(&library);
    TScript a, b;
    a.SetFuncs(&library);
    b.SetFunctions(&library);
    for (TScript* script : {&a, &b}) {
        EXPECT_EQ(script->Functions(), &library);
        // Functions without parameters can be called without brackets; 1 * 10 + 2 gives 12.
        script->SetText("RESULT := F1 * 10 + F2");
        script->Execute();
        EXPECT_EQ(script->GetScriptResult().IntValue(), 12);
    }
}

// A host function's declaration written back reads to the same descriptor;
// built-ins show the kinds their parameters take.
TEST(DeclarationOf, WritesTheGrammarBack) {
    TFuncs library;
    // These texts are in the form that the writer produces: upper case, a space after each comma,
    // and no result where it is VOID. That is why the output can be compared with the input
    // itself.
    for (const char* text : {"F(INTEGER, VAR STRING, FUNC BOOLEAN, MULT OPEN): ADD", "G()", "H(ARRAY): ALL",
                             "K(VAR ALL)"}) {
        SCOPED_TRACE(text);
        TFunc func;
        func.SetDeclaration(text);
        func.SetFuncs(&library);
        const std::string written = DeclarationOf(*func.Registered());
        EXPECT_EQ(written, text);
        TFunc again;
        again.SetDeclaration(written);
        EXPECT_EQ(again.ParamFlags(), func.ParamFlags());
        EXPECT_EQ(again.ResultFlags(), func.ResultFlags());
    }
    auto builtin = [&](const char* name) { return DeclarationOf(*library.GetFunction(name)); };
    EXPECT_EQ(builtin("COPY"), "COPY(STRING, INTEGER, INTEGER): STRING");
    EXPECT_EQ(builtin("NOW"), "NOW(): FLOAT");
    // Kinds that no single word of the grammar covers are joined with a slash, while a union with
    // a name of its own, such as ADD, is written as that word.
    EXPECT_EQ(builtin("LENGTH"), "LENGTH(STRING/ARRAY): INTEGER");
    EXPECT_EQ(builtin("ARRAY"), "ARRAY(VAR ARRAY/VOID, INTEGER)");
    EXPECT_EQ(builtin("FORMAT"), "FORMAT(STRING, ADD OPEN): STRING");
}

}  // namespace
}  // namespace Script
