// Constant, variable and element nodes.

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "support/Messages.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

// Checks how variable, element and constant nodes report their type, read and assign, and how a
// host's own node class keeps its name. The nodes work on a script's variables, so most tests set
// a variable, build a node over it with the helpers, then query, evaluate or assign and compare
// the value or the exact error text. Element nodes also carry CachedIndex between calls: a type
// query may fill it, and the next access uses it up and sets it back to -1. Tests on ElementNode
// start from the same array A.
TEST(VarNode, TypeQueryAndReading) {
    Fixture f;
    auto x = Var(f.script, "x", 7);
    EXPECT_EQ(x->GetResType(), 0xA0);
    fw::Variant v;
    try {
        x->Eval(v);
        FAIL();
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.Message(), "Runtimeerror: Variable X is not defined. [Position 7]");
        EXPECT_EQ(e.Position(), 7);
    }
    // The node built before this assignment reports the new type below, so it looks at the
    // variable at each query and keeps no type from its construction.
    f.script.SetVar("X", fw::VarFromLStr("s"));
    EXPECT_EQ(x->GetResType(), 0x88);
}

TEST(VarNode, KindRuleOnAssignment) {
    Fixture f;
    auto x = Var(f.script, "X");
    x->SetValue(fw::Variant());  // no value accepts the empty value
    x->SetValue(fw::VarFromInt(1));
    EXPECT_EQ(MessageOf([&] { x->SetValue(fw::Variant()); }),
              "Variable X expects type INTEGER instead of type VOID.");

    // A small integer and an integer count as one kind, and the stored value widens: 40000 exceeds
    // the 16-bit maximum of 32767 yet comes back intact.
    f.script.SetVar("S", fw::Variant::FromSmallint(3));
    Var(f.script, "S")->SetValue(fw::VarFromInt(40000));
    EXPECT_EQ(fw::VarToInt(f.script.GetVar("S")), 40000);

    f.script.SetVar("D", fw::Variant::FromDate(2.0));
    auto d = Var(f.script, "D");
    d->SetValue(fw::Variant::FromDate(3.0));
    d->SetValue(fw::Variant());
    // The line above emptied D, and an empty variable takes a value of another kind. It needs a
    // date again for the integer to be refused.
    f.script.SetVar("D", fw::Variant::FromDate(2.0));
    EXPECT_EQ(MessageOf([&] { d->SetValue(fw::VarFromInt(1)); }),
              "Variable D expects type VOID instead of type INTEGER.");
}

TEST(VarNode, ConstantNameIsRefused) {
    Fixture f;
    EXPECT_EQ(f.script.GetVariable("TRUE"), nullptr);
    EXPECT_THROW(Var(f.script, "TRUE"), fw::Exception);
}

// Supplies A with bounds 0 to 4, where only A[0] = 10 and A[4] = 40 hold values. The gap between
// them lets tests tell an empty element from an index outside the array.
class ElementNode : public ::testing::Test {
protected:
    void SetUp() override {
        fw::Variant a = fw::VarArrayCreate(0, 4, fw::varVariant);
        fw::VarArrayPut(a, fw::VarFromInt(10), 0);
        fw::VarArrayPut(a, fw::VarFromInt(40), 4);
        f.script.SetVar("A", a);
    }
    // Evaluates a fresh element node and returns the text of its error. It also checks that a
    // failed read leaves no index behind, since a stale one would serve the next access.
    std::string ReadMessage(int index, int pos = 3) {
        auto e = Elem(f.script, "A", Int(index), pos);
        std::string message = MessageOf([&] {
            fw::Variant v;
            e->Eval(v);
        });
        EXPECT_EQ(e->CachedIndex, -1);
        return message;
    }
    Fixture f;
};

TEST_F(ElementNode, ReadsUpToTheHighBound) {
    auto e = Elem(f.script, "A", Int(4));
    fw::Variant v;
    e->Eval(v);
    EXPECT_EQ(v.IntValue(), 40);
    // Three failures stay distinct: 5 is past the high bound and is named in the text, 2 is in
    // range but empty, and -3 gets the variant array's own message.
    EXPECT_EQ(ReadMessage(5), "Runtimeerror: Array index out of bounds (A[5]) [Position 3]");
    EXPECT_EQ(ReadMessage(2), "Runtimeerror: Variable A[2] is not defined. [Position 3]");
    EXPECT_EQ(ReadMessage(-3), "Runtimeerror: Variant array index out of bounds [Position 3]");
}

TEST_F(ElementNode, TypeQueryCachesTheIndexForOneAccess) {
    int evaluations = 0;
    AddLambda(f.library, "IDX", atInteger, {}, [&](const TArgs&, fw::Variant& r) {
        ++evaluations;
        r = fw::VarFromInt(4);
    });
    auto e = Elem(f.script, "A", Call(f.script, "IDX", -1));
    EXPECT_EQ(e->GetResType(), atVoid) << "the plain query runs nothing";
    EXPECT_EQ(evaluations, 0);
    // This query does run IDX: it returns 4, A[4] holds 40, so the type is a variable of integer
    // type and 4 stays cached for the next access.
    EXPECT_EQ(e->EvalIndexAndType(), atVar | atInteger);
    EXPECT_EQ(e->CachedIndex, 4);
    EXPECT_EQ(e->GetResType(), atVar | atInteger) << "asked again, the cached index serves";
    fw::Variant v;
    // Eval takes the cached 4 instead of calling IDX again, then clears it. The second Eval finds
    // no index and has to call IDX, which brings the count to 2.
    e->Eval(v);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(e->CachedIndex, -1);
    e->Eval(v);
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(Elem(f.script, "A", Int(9))->EvalIndexAndType(), atVoid);
}

// Without running anything, an element's type is known when its index is a
// constant, a variable or such an element; a call in the index leaves it
// unknown.
TEST_F(ElementNode, KnownTypeEvaluatesNothing) {
    f.script.SetVar("I", fw::VarFromInt(4));
    f.script.SetVar("S", fw::VarFromLStr("x"));
    AddLambda(f.library, "IDX", atInteger, {}, [](const TArgs&, fw::Variant&) { ADD_FAILURE() << "evaluated"; });
    // An empty type means that it can't be known without evaluating the index, which differs from
    // atVoid, a known answer.
    struct Case {
        std::unique_ptr<TExpr> index;
        std::optional<TArgType> type;
    };
    // An in-range element without value still reports atVar, while an index that is out of range,
    // unset or not convertible gives plain atVoid.
    Case cases[] = {
        {Int(0), atVar | atInteger},
        {Int(2), atVar | atVoid},  // an element without value
        {Int(5), atVoid},
        {Var(f.script, "I"), atVar | atInteger},
        {Var(f.script, "UNSET"), atVoid},
        {Var(f.script, "S"), atVoid},  // the index does not convert
        {Elem(f.script, "A", Int(0)), atVoid},  // index 10 lies beyond the array
        {Call(f.script, "IDX", -1), std::nullopt},
        {Elem(f.script, "A", Call(f.script, "IDX", -1)), std::nullopt},
    };
    for (auto& c : cases) {
        // The index moves into the element node, which is why the loop takes its cases by
        // non-const reference and uses each one once.
        auto e = Elem(f.script, "A", std::move(c.index));
        EXPECT_EQ(e->KnownResType(), c.type);
        EXPECT_EQ(e->GetResType(), c.type.value_or(atVoid));
        EXPECT_EQ(e->CachedIndex, -1);
    }
}

// TYPE asks its element for the type the protocol has just found: the index
// is evaluated once per use, however deep such queries nest.
TEST(ElementTypeQuery, EachIndexIsEvaluatedOncePerUse) {
    Fixture f;
    int evaluations = 0;
    AddLambda(f.library, "ZERO", atInteger, {}, [&](const TArgs&, fw::Variant& r) {
        ++evaluations;
        r = fw::VarFromInt(0);
    });
    std::string expr = "ZERO";
    // With 22 levels, evaluating the index twice per level would call ZERO 2^22 = 4,194,304 times.
    // A has no value here, so each TYPE gives 0, which is the index of the next level out.
    for (int i = 0; i < 22; ++i) expr = "TYPE(A[" + expr + "])";
    f.script.SetText("RESULT := " + expr);
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 0);
    EXPECT_EQ(evaluations, 1);
}

// A failed index makes the element VOID only for script and conversion
// errors; a stop from the message pump or exhausted memory ends the run.
TEST(ElementTypeQuery, OnlyScriptAndConversionErrorsBecomeVoid) {
    Fixture f;
    AddLambda(f.library, "OOM", atInteger, {}, [](const TArgs&, fw::Variant&) { throw std::bad_alloc(); });
    AddLambda(f.library, "FAILS", atInteger, {}, [](const TArgs&, fw::Variant&) {
        throw std::runtime_error("host failure");
    });
    // Static, so the hook's lambda can reach it without a capture.
    static bool stopOnce;
    fw::Application().SetProcessMessagesHook([](void*) {
        if (stopOnce) {
            // Cleared before the throw, so one armed case stops once and later pump calls pass.
            stopOnce = false;
            throw fw::Exception("Stopped");
        }
    });
    struct Case {
        const char* text;
        const char* error;  // null: runs, TYPE gives 0
        bool stop;
    };
    // Position 18 is the 1-based column where the index expression starts: OOM in one text, the
    // inner TYPE in the other.
    const Case cases[] = {
        {"ARRAY(A, 1); RESULT := TYPE(A[1 DIV 0])", nullptr, false},
        {"ARRAY(A, 1); RESULT := TYPE(A['x'])", nullptr, false},
        {"RESULT := TYPE(A[FAILS])", nullptr, false},
        {"RESULT := TYPE(A[OOM])", "Runtimeerror: Out of memory [Position 18]", false},
        {"RESULT := TYPE(A[TYPE(A[0])])", "Runtimeerror: Stopped [Position 18]", true},
    };
    for (const auto& c : cases) {
        stopOnce = c.stop;
        f.script.SetText(c.text);
        try {
            f.script.Execute();
            EXPECT_EQ(c.error, nullptr) << c.text;
            EXPECT_EQ(f.script.GetScriptResult().IntValue(), 0) << c.text;
        } catch (const ERuntimeError& e) {
            // For a case that should run, the expected text becomes empty, so an error raised
            // there fails the comparison.
            EXPECT_EQ(e.Message(), c.error ? c.error : "") << c.text;
        }
    }
    // The hook belongs to the application, not to this script, and would otherwise stay installed
    // for later tests.
    fw::Application().SetProcessMessagesHook(nullptr);
}

TEST_F(ElementNode, AssignmentFollowsTheKindRule) {
    auto e0 = Elem(f.script, "A", Int(0));
    // A[0] holds 10, so its own kind decides, although the message names the variable A and not
    // the element.
    EXPECT_EQ(MessageOf([&] { e0->SetValue(fw::VarFromLStr("x")); }),
              "Runtimeerror: Variable A expects type INTEGER instead of type STRING. [Position -1]");
    auto e2 = Elem(f.script, "A", Int(2));
    e2->SetValue(fw::VarFromLStr("any kind"));
    // Reads through the script's variable, not the node, to show that the write reached the array
    // held in A.
    EXPECT_EQ(fw::VarArrayGet(f.script.GetVar("A"), 2).StringValue(), "any kind");
    EXPECT_EQ(e2->CachedIndex, -1);
}

TEST(ElementNodeOnEmptyVariable, FailsOnReadAndWrite) {
    Fixture f;
    auto e = Elem(f.script, "B", Int(0));
    fw::Variant v;
    EXPECT_EQ(MessageOf([&] { e->Eval(v); }), "Runtimeerror: Variable B is not defined. [Position -1]");
    // Assigning to an element doesn't create the array: B must already hold one, so the write
    // fails just like the read.
    EXPECT_EQ(MessageOf([&] { e->SetValue(fw::VarFromInt(1)); }),
              "Runtimeerror: Variable B is not defined. [Position -1]");
}

TEST(ConstNode, HoldsItsOwnCopy) {
    fw::Variant source = fw::VarFromLStr("abc");
    TConstExpr c(source, 5);
    // Changed after the node was built; a node sharing the string would now evaluate to "x".
    source.MutableString() = "x";
    fw::Variant v;
    c.Eval(v);
    EXPECT_EQ(v.StringValue(), "abc");
    EXPECT_EQ(c.GetResType(), atString);
    EXPECT_EQ(c.Name(), "");
}

// A host's own node class keeps the name it is given (folded), each node its
// own, for as long as it lives; the library's nodes take theirs from their
// variables and functions.
TEST(HostNode, KeepsItsOwnFoldedName) {
    struct TTick final : TExpr {
        TTick(const std::string& name, int32_t pos) : TExpr(name, pos) {}
        TArgType GetResType() override { return atInteger; }
        void Eval(fw::Variant& result) override { result = fw::VarFromInt(1); }
    };
    auto first = std::make_unique<TTick>("tick", 3);
    auto second = std::make_unique<TTick>("Tock", 4);
    EXPECT_EQ(first->Kind(), TExprKind::Other);
    EXPECT_EQ(first->Name(), "TICK");
    EXPECT_EQ(second->Name(), "TOCK");
    // Destroying one node must not disturb the name of another, nor keep a later node from using
    // the same name again.
    first.reset();
    EXPECT_EQ(second->Name(), "TOCK");
    EXPECT_EQ(std::make_unique<TTick>("tick", 5)->Name(), "TICK");
}
