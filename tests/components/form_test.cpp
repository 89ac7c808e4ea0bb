/*
 * Turns components into form text and back, and checks that their properties survive the trip.
 * WriteComponent and WriteForm produce the text; ReadComponent and ReadForm parse it and set
 * properties on existing components, and ReadForm, given a class table, also creates those that
 * are not there yet. References and event handlers travel as names: references are resolved among
 * the root's components, handlers through a table that the host fills before reading. A form that
 * can't be read raises an fw::Exception, and the tests with malformed or damaged forms then expect
 * the root to hold what it held before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Script/builtins/Builtins.h"
#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/framework/FormStream.h"

namespace Script {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// ReadForm creates a component by looking up the class name from the text here, so a class that is
// not registered, such as TWidget below, makes the read fail.
fw::TClassTable Classes() {
    fw::TClassTable classes;
    classes.Register<TScript>("TScript");
    classes.Register<TFuncs>("TFuncs");
    classes.Register<TFunc>("TFunc");
    return classes;
}

// The owner is given to the constructor, so the component goes with its owner and callers keep a
// plain pointer. The name is needed because a form refers to components by it.
template <typename T>
T* Make(fw::TComponent& owner, const std::string& name) {
    auto* c = new T(&owner);
    c->SetName(name);
    return c;
}

TEST(FormWriter, WritesEveryStoredPropertyInOrder) {
    fw::TComponent form(nullptr);
    auto* library = Make<TFuncs>(form, "Funcs1");
    auto* script = Make<TScript>(form, "Script1");
    script->SetText("RESULT := 'it''s'\r\n");
    script->SetFunctions(library);
    // The quotes of the text are doubled inside the form's own quotes, so 'it''s' turns into
    // ''it''''s'', and the line break is written as #13#10 outside them.
    EXPECT_EQ(fw::WriteComponent(*script),
              "object Script1: TScript\n"
              "  Exceptions = True\n"
              "  Text = 'RESULT := ''it''''s'''#13#10\n"
              "  Functions = Funcs1\n"
              "end\n");
    // No default: False is written as well; no library is nil.
    script->SetExceptions(false);
    script->SetFunctions(nullptr);
    EXPECT_THAT(fw::WriteComponent(*script), HasSubstr("  Exceptions = False\n"));
    EXPECT_THAT(fw::WriteComponent(*script), HasSubstr("  Functions = nil\n"));
    EXPECT_EQ(fw::WriteComponent(*library), "object Funcs1: TFuncs\nend\n");
}

TEST(FormWriter, RefusesWhatItCouldNotReadBack) {
    fw::TComponent form(nullptr);
    TFuncs unnamed;
    auto* script = Make<TScript>(form, "Script1");
    script->SetFunctions(&unnamed);
    EXPECT_THROW(fw::WriteComponent(*script), fw::Exception);
    auto* func = Make<TFunc>(form, "Func1");
    func->SetOnEvalName("not a name");
    EXPECT_THROW(fw::WriteComponent(*func), fw::Exception);
    script->SetName("has space");
    // The unnamed library is taken away so that the script's bad name is the sole reason left for
    // the refusal. SetName accepts the space; the check is the writer's.
    script->SetFunctions(nullptr);
    EXPECT_THROW(fw::WriteComponent(*script), fw::Exception);
}

// Every byte string survives the trip through a form.
TEST(FormStrings, RoundTripAnyBytes) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // Some texts look like form syntax themselves, #13 and ' + ' for instance, and must come back
    // as plain characters. The text with zero bytes needs its explicit length, or it would end at
    // the first one.
    const std::string texts[] = {"", "'", "''", "a'b", "\r\n", "line1\r\nline2\r\n\r\nline4", "#13", "' + '",
                                 std::string("\0x\0", 3), all, std::string(5000, 'q')};
    for (const std::string& text : texts) {
        TScript script;
        script.SetText(text);
        const std::string form = fw::WriteComponent(script);
        TScript back;
        fw::ReadComponent(form, back);
        EXPECT_EQ(back.Text(), text) << form;
    }
    EXPECT_EQ(fw::QuoteFormString("a\r\nb"), "'a'#13#10 +\n    'b'");
}

// What the writer writes of a TFunc, the reader reads back: no declaration
// (a new component), a valid one, and one that does not parse, whose text a
// failed SetDeclaration keeps.
TEST(FormStrings, FuncDeclarationsRoundTrip) {
    const std::string declarations[] = {"", "Twice(INTEGER): INTEGER", "Log(ALL OPEN)", "bad(",
                                        "F(\r\nINTEGER,\tSTRING)", "'quoted'#1\x7f\xe9", "   "};
    for (const std::string& declaration : declarations) {
        SCOPED_TRACE(declaration);
        TFunc func;
        try {
            // A refused declaration is not a failure here: the comparison is with what func holds
            // afterwards, whether or not the text parsed.
            func.SetDeclaration(declaration);
        } catch (const fw::Exception&) {
            // an empty or malformed declaration: the component keeps what it keeps
        }
        const std::string form = fw::WriteComponent(func);
        // Into a new component and into one that had another declaration.
        TFunc fresh;
        TFunc used;
        // An earlier declaration must not shine through, least of all when the form holds an empty
        // or malformed one.
        used.SetDeclaration("Other(FLOAT): FLOAT");
        for (TFunc* back : {&fresh, &used}) {
            ASSERT_NO_THROW(fw::ReadComponent(form, *back)) << form;
            EXPECT_EQ(back->Declaration(), func.Declaration());
            EXPECT_EQ(back->FunctionName(), func.FunctionName());
            EXPECT_EQ(back->ParamFlags(), func.ParamFlags());
            EXPECT_EQ(fw::WriteComponent(*back), form);
        }
    }
    // The host's own SetDeclaration still refuses an empty declaration.
    TFunc func;
    EXPECT_THROW(func.SetDeclaration(""), fw::Exception);
}

TEST(FormReader, AcceptsHandWrittenForms) {
    TScript script;
    // Keywords and property names are matched without regard to case, and the indents, the mixed
    // line breaks and the missing final one don't matter. The value is joined from pieces: a, then
    // #39 for the quote, b, and #9 for the tab.
    fw::ReadComponent("  OBJECT S:TScript\r\n"
                      "    exceptions = false\n"
                      "    TEXT = 'a' +\n"
                      "      #39'b'#9 + ''\n"
                      "  END",
                      script);
    EXPECT_EQ(script.Name(), "S");
    EXPECT_FALSE(script.Exceptions());
    EXPECT_EQ(script.Text(), "a'b\t");
}

// A whole form: components created from their classes, references resolved
// by name (forward ones too), the handler bound by name.
TEST(FormReader, RestoresAWorkingForm) {
    fw::TComponent designed(nullptr);
    // Script1 is made before the library, so its Functions line can name Funcs1 before that
    // component has been read. References must therefore be resolved after the components are
    // created.
    auto* script = Make<TScript>(designed, "Script1");
    auto* library = Make<TFuncs>(designed, "Funcs1");
    auto* func = Make<TFunc>(designed, "Twice1");
    func->SetDeclaration("Twice(INTEGER): INTEGER");
    func->SetFuncs(library);
    func->SetOnEvalName("DoTwice");
    script->SetFunctions(library);
    script->SetText("RESULT := Twice(20)\r\n  + 2");
    const std::string text = fw::WriteForm(designed);
    EXPECT_THAT(text, HasSubstr("object Twice1: TFunc\n"
                                "  Declaration = 'Twice(INTEGER): INTEGER'\n"
                                "  Funcs = Funcs1\n"
                                "  OnEval = DoTwice\n"
                                "end\n"));

    fw::THandlerTable handlers;
    int calls = 0;
    handlers.Add<TOnEvalEvent>("DoTwice", [&](fw::TComponent*, TArgList& args, fw::Variant& r) {
        ++calls;
        r = fw::VarFromInt(2 * args.Int(0));
    });
    const fw::TClassTable classes = Classes();
    fw::TComponent loaded(nullptr);
    fw::ReadForm(text, loaded, {&handlers, &classes});
    ASSERT_EQ(loaded.ComponentCount(), 3);
    auto* script2 = dynamic_cast<TScript*>(loaded.FindComponent("Script1"));
    auto* library2 = dynamic_cast<TFuncs*>(loaded.FindComponent("Funcs1"));
    auto* func2 = dynamic_cast<TFunc*>(loaded.FindComponent("Twice1"));
    ASSERT_TRUE(script2 && library2 && func2);
    EXPECT_EQ(script2->Functions(), library2);
    EXPECT_EQ(func2->Funcs(), library2);
    EXPECT_EQ(func2->OnEvalName(), "DoTwice");
    EXPECT_EQ(script2->Text(), "RESULT := Twice(20)\r\n  + 2");
    script2->Execute();
    // Twice(20) calls the handler bound by name, which gives 40, and 40 + 2 = 42.
    EXPECT_EQ(fw::VarToInt(script2->GetScriptResult()), 42);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fw::WriteForm(loaded), text);

    // Reading into existing components sets them again; nil detaches.
    fw::ReadForm("object Twice1: TFunc\n  Funcs = nil\n  OnEval = nil\nend\n", loaded, {&handlers, nullptr});
    EXPECT_EQ(func2->Funcs(), nullptr);
    EXPECT_EQ(library2->GetFunction("TWICE"), nullptr);
    EXPECT_FALSE(func2->OnEval());
}

TEST(FormReader, HandlerOfAnotherTypeIsRefused) {
    fw::THandlerTable handlers;
    // The table keeps the handler's type with its name, so a callable of another type is found but
    // refused instead of being used as a TOnEvalEvent.
    handlers.Add<std::function<void()>>("Wrong", [] {});
    fw::TComponent form(nullptr);
    auto* func = Make<TFunc>(form, "F1");
    EXPECT_THAT(([&] {
                    try {
                        fw::ReadComponent("object F1: TFunc OnEval = Wrong end", *func, {&handlers, nullptr});
                    } catch (const fw::Exception& e) {
                        return std::string(e.Message());
                    }
                    return std::string("<none>");
                })(),
                HasSubstr("does not suit"));
    EXPECT_FALSE(func->OnEval());
}

struct BadForm {
    const char* Text;
    const char* Message;
};

class MalformedFormTest : public ::testing::TestWithParam<BadForm> {};

// A bad form is refused with the line of the fault, and the root is left
// as it was: what the read created goes again.
TEST_P(MalformedFormTest, RaisesAndLeavesTheRootAsItWas) {
    fw::TComponent root(nullptr);
    auto* existing = Make<TFuncs>(root, "Lib");
    const fw::TClassTable classes = Classes();
    fw::THandlerTable handlers;
    handlers.Add<TOnEvalEvent>("H", [](fw::TComponent*, TArgList&, fw::Variant&) {});
    try {
        fw::ReadForm(GetParam().Text, root, {&handlers, &classes});
        FAIL() << GetParam().Text;
    } catch (const fw::Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr(GetParam().Message)) << GetParam().Text;
    }
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), existing);
    // The library starts with the built-in functions, so an unchanged count shows that the failed
    // read left no function behind in it.
    EXPECT_EQ(existing->Count(), kBuiltinCount);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MalformedFormTest,
    ::testing::Values(
        BadForm{"object", "line 1: a component name or class expected but the end of the form found"},
        BadForm{"object S: TScript", "\"end\" expected"},
        BadForm{"object S: TScript\n  Text = 'abc\nend", "line 2: unterminated string"},
        BadForm{"object S: TScript\n\n  Text = 12\nend", "line 3: Text expects a string"},
        BadForm{"object S: TScript Exceptions = Maybe end", "Exceptions expects True or False"},
        BadForm{"object S: TScript Exceptions = 'True' end", "Exceptions expects True or False"},
        BadForm{"object S: TScript Bogus = 1 end", "TScript has no property \"Bogus\""},
        BadForm{"object S: TScript Functions = Missing end", "no component named \"Missing\""},
        BadForm{"object S: TScript Functions = 'Lib' end", "Functions expects a component name or nil"},
        BadForm{"object F: TFunc OnEval = Unbound end", "no handler named \"Unbound\" is bound"},
        BadForm{"object S: TScript Text = #256 end", "above 255"},
        BadForm{"object S: TScript Text = #99999999999999999999 end", "above 255"},
        BadForm{"object S: TScript Text = # end", "digits expected after #"},
        BadForm{"object S: TScript Text = 'a' + end", "a string expected"},
        BadForm{"object S: TScript Text = 'a' Text = 'b' end", "Text is given twice"},
        BadForm{"object S: TScript end object S: TScript end", "\"S\" is given twice"},
        BadForm{"object S: TScript object T: TScript end end", "nested objects"},
        BadForm{"object S: TWidget end", "no class TWidget"},
        BadForm{"object Lib: TScript end", "\"Lib\" is a TFuncs, not a TScript"},
        BadForm{"object TScript end", "need names"},
        BadForm{"object S: TScript Exceptions = - end", "digits expected"},
        BadForm{"object S: TScript Text := 'x' end", "\"=\" expected"},
        BadForm{"object S: TScript end\nstray", "\"object\" expected"},
        BadForm{"object S: TScript Text = \x01 end", "unexpected character #1"},
        BadForm{"object S: TScript Text = ; end", "unexpected character ';'"},
        BadForm{"object S: TScript end object F: TFunc Funcs = S end", "Funcs: TScript is not a TFuncs"},
        // A component's own refusal propagates and undoes the creation.
        BadForm{"object F: TFunc Declaration = 'Now()' Funcs = Lib end", "already existing"}));

TEST(FormReader, ReadComponentWantsExactlyOneObject) {
    TScript script;
    EXPECT_THROW(fw::ReadComponent("", script), fw::Exception);
    EXPECT_THROW(fw::ReadComponent("object TScript end object TScript end", script), fw::Exception);
    // The object's class must be that of the component given. A name may be missing here, as the
    // next read shows, while ReadForm demands one.
    EXPECT_THROW(fw::ReadComponent("object TFuncs end", script), fw::Exception);
    fw::ReadComponent("object TScript Text = 'ok' end", script);
    EXPECT_EQ(script.Text(), "ok");
}

// Damaged forms of every kind end in a result or an Exception.
TEST(FormReader, MangledFormsNeverCrash) {
    fw::TComponent designed(nullptr);
    auto* library = Make<TFuncs>(designed, "Funcs1");
    auto* func = Make<TFunc>(designed, "Func1");
    func->SetDeclaration("F(INTEGER): INTEGER");
    func->SetFuncs(library);
    func->SetOnEvalName("H");
    auto* script = Make<TScript>(designed, "Script1");
    script->SetFunctions(library);
    script->SetText("RESULT := 'a''b'\r\n");
    const std::string good = fw::WriteForm(designed);

    const fw::TClassTable classes = Classes();
    fw::THandlerTable handlers;
    handlers.Add<TOnEvalEvent>("H", [](fw::TComponent*, TArgList&, fw::Variant&) {});
    const char noise[] = "'#+=:-\n x0";
    // A fixed start value makes the damage the same in every run, so a failing round can be
    // repeated.
    uint32_t seed = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string text = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            const size_t at = (seed >> 8) % text.size();
            switch ((seed >> 4) % 3) {
                case 0: text.erase(at, 1 + (seed >> 24) % 8); break;
                case 1: text.insert(at, 1, noise[(seed >> 16) % (sizeof noise - 1)]); break;
                default: text[at] = static_cast<char>(seed >> 16); break;
            }
            // The position is computed modulo the size, so the text must not become empty.
            if (text.empty()) text = "x";
        }
        fw::TComponent root(nullptr);
        try {
            fw::ReadForm(text, root, {&handlers, &classes});
        } catch (const fw::Exception&) {
            // A damaged form may still be readable, so success is accepted too. When the read
            // raises, the components made so far must be gone; an exception of another type fails
            // the test.
            EXPECT_EQ(root.ComponentCount(), 0);
        }
    }
}

}  // namespace
}  // namespace Script
