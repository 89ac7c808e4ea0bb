// Deep texts are refused with a syntax error before they can exhaust the
// stack; texts at the limit, and chains of binary operators of any length,
// compile, run and are released on a thread with a 1 MiB stack. Runs that
// host code starts inside runs nest to a limit of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Script/components/Func.h"
#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/TreeView.h"
#include "support/Messages.h"
#include "support/Repeat.h"
#include "support/SmallStack.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// Compiles and runs the text; the syntax error's message when it is refused,
// RESULT's text when the script sets it.
std::string Outcome(const std::string& text) {
    std::string outcome;
    RunOnSmallStack([&] {
        Fixture f;
        f.script.SetText(text);
        try {
            f.script.Execute();
            const fw::Variant result = f.script.GetScriptResult();
            outcome = result.IsEmpty() ? "ok" : fw::VarToStr(result);
        } catch (const ESyntaxError& e) {
            outcome = e.Message();
        } catch (const std::exception& e) {
            outcome = std::string("other: ") + e.what();
        }
    });
    return outcome;
}

const std::string kTooDeep = "Nesting too deep (more than 1000 levels of brackets, blocks, calls and unary operators)";

}  // namespace

TEST(Nesting, TextsAtTheLimitWork) {
    // Each bracket is two levels, an expression's and its term's.
    EXPECT_EQ(Outcome("X := " + Repeat("(", 498) + "1" + Repeat(")", 498)), "ok");
    EXPECT_NE(Outcome("X := " + Repeat("(", 499) + "1" + Repeat(")", 499)).find(kTooDeep), std::string::npos);
    EXPECT_EQ(Outcome("X := " + Repeat("-", 990) + "1"), "ok");
    EXPECT_EQ(Outcome(Repeat("BEGIN ", 990) + "X := 1" + Repeat(" END", 990)), "ok");
    EXPECT_EQ(Outcome(Repeat("IF TRUE THEN ", 990) + "X := 1"), "ok");
    EXPECT_EQ(Outcome("X := " + Repeat("COPY(", 490) + "'a'" + Repeat(", 1, 1)", 490)), "ok");
}

TEST(Nesting, DeeperTextsAreRefusedWithAPosition) {
    const std::string texts[] = {
        "X := " + std::string(100000, '('),
        "X := " + std::string(100000, '-') + "1",
        Repeat("BEGIN ", 100000),
        Repeat("IF A THEN ", 100000),
        "X := " + Repeat("A[", 100000),
        "X := " + Repeat("NOT ", 100000) + "TRUE",
    };
    for (const auto& text : texts) {
        std::string outcome = Outcome(text);
        EXPECT_NE(outcome.find(kTooDeep), std::string::npos) << text.substr(0, 20) << ": " << outcome;
        EXPECT_NE(outcome.find("[Postition "), std::string::npos);
    }
}

// A chain of binary operators is no nesting, however long: its tree is as deep
// as the chain, and is built, evaluated, shown and released without recursion.
TEST(Nesting, LongChainsOfOperatorsAreNoNesting) {
    EXPECT_EQ(Outcome("RESULT := 1" + Repeat(" + 1", 100000)), "100001");
    EXPECT_EQ(Outcome("X := 2; RESULT := 0" + Repeat(" - 1 + X * 3 - (X - 1) * 2", 30000)), "90000");
    EXPECT_EQ(Outcome("RESULT := (1 = 1)" + Repeat(" AND (2 > 1)", 50000) + Repeat(" OR FALSE", 50000)), "True");
    EXPECT_EQ(Outcome("RESULT := ''" + Repeat(" + 'ab'", 3000) + " = ''"), "False");
    // Chains inside chains, in brackets, arguments and indexes, at the limit.
    const std::string chain = Repeat("1 + ", 20000) + "1";
    EXPECT_EQ(Outcome("ARRAY(A, 20002); A[" + chain + "] := 3; RESULT := A[" + chain + "] * (" + chain + ") + " +
                      "LENGTH(COPY('abc', 1, " + chain + "))"),
              "60006");
    EXPECT_EQ(Outcome("X := " + Repeat("(1 + ", 490) + chain + Repeat(")", 490) + "; RESULT := X"), "20491");
}

// An error anywhere in a long chain comes from its own operator, at its
// position, after what stands left of it has run.
TEST(Nesting, ErrorsInLongChainsKeepTheirPlace) {
    RunOnSmallStack([] {
        Fixture f;
        const std::string head = "RESULT := 1" + Repeat(" + 1", 60000);
        f.script.SetText(head + " + 'x'" + Repeat(" + 1", 60000));
        try {
            f.script.Execute();
            ADD_FAILURE() << "no error";
        } catch (const ERuntimeError& e) {
            EXPECT_NE(e.Message().find("(String) into type (Double)"), std::string::npos) << e.Message();
            EXPECT_EQ(e.Position(), static_cast<int32_t>(head.size()) + 2);
        }
    });
}

TEST(Nesting, AHandBuiltChainOfAnyLengthIsReleased) {
    RunOnSmallStack([] {
        Fixture f;
        std::unique_ptr<TExpr> chain = Int(1);
        for (int i = 0; i < 200000; ++i) chain = Call(f.script, "+", -1, std::move(chain), Int(1));
        EXPECT_EQ(f.Run(chain).IntValue(), 200001);
        chain.reset();
    });
}

TEST(Nesting, ATreeOfALongChainIsShownWhole) {
    RunOnSmallStack([] {
        Fixture f;
        f.script.SetText("RESULT := 1" + Repeat(" + 1", 100000));
        f.script.Compile();
        fw::TTreeView view;
        f.script.ShowTree(view);
        EXPECT_EQ(view.Items().Count(), 2 + 1 + 2 * 100000 + 1);
        int deepest = 0;
        for (int i = 0; i < view.Items().Count(); ++i) deepest = std::max(deepest, view.Items().Item(i)->Level());
        EXPECT_EQ(deepest, 2 + 100000);
    });
}

TEST(Nesting, OrdinaryGeneratedExpressionsStayWellWithin) {
    std::string expr = "1";
    for (int i = 0; i < 400; ++i) expr += (i % 3 == 0 ? " * 2" : i % 3 == 1 ? " + 3" : " - 1");
    EXPECT_EQ(Outcome("X := " + expr), "ok");
}

// Host code of a run that starts a run, and so on: as deep as the limit,
// on a thread with a small stack, and refused one level beyond, at the call
// of the innermost script that tried.
TEST(Nesting, RunsNestUpToTheLimit) {
    const auto outcome = [](int levels) {
        std::string result;
        RunOnSmallStack([&] {
            TFuncs library;
            TFunc f(&library);
            f.SetDeclaration("F(): INTEGER");
            f.SetFuncs(&library);
            std::vector<std::unique_ptr<TScript>> scripts;
            for (int i = 0; i < levels; ++i) {
                scripts.push_back(std::make_unique<TScript>());
                scripts.back()->SetFunctions(&library);
                scripts.back()->SetText("X := 1; RESULT := F() + X; Y := FORMAT('%d', RESULT)");
            }
            size_t next = 1;
            f.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& value) {
                if (next == scripts.size()) {
                    value = fw::VarFromInt(0);
                    return;
                }
                TScript& script = *scripts[next++];
                script.Execute();
                value = script.GetScriptResult();
            });
            try {
                scripts[0]->Execute();
                result = fw::VarToStr(scripts[0]->GetScriptResult());
            } catch (const ERuntimeError& e) {
                result = e.Message();
            }
        });
        return result;
    };
    EXPECT_EQ(outcome(kMaxRunNesting), std::to_string(kMaxRunNesting));
    const std::string tooDeep = ERuntimeError("Runs nested too deeply (limit 100)", 19).Message();
    EXPECT_EQ(outcome(kMaxRunNesting + 1), tooDeep);
    EXPECT_EQ(outcome(1000), tooDeep);
}

namespace {

// A kind of nesting: the text nested n times around an innermost expression,
// and the reader levels open at its deepest point, levels = base + per * n.
// `inner` is the innermost expression; signs put before it add one level
// each, so that every kind reaches the limit, and one past it, exactly.
struct TNestingKind {
    const char* name;
    int base;
    int per;
    std::function<std::string(int n, const std::string& inner)> text;
};

std::string Wrap(const std::string& open, int n, const std::string& inner, const std::string& close) {
    return Repeat(open, n) + inner + Repeat(close, n);
}

const TNestingKind kNestingKinds[] = {
    // An assignment opens three levels: its statement, its expression and
    // the expression's term; a call statement's arguments or an assigned
    // element's index one level sooner, a constant's expression too.
    {"brackets", 3, 2, [](int n, const std::string& e) { return "X := " + Wrap("(", n, e, ")"); }},
    {"signs", 3, 1, [](int n, const std::string& e) { return "X := " + Repeat("-", n) + e; }},
    {"NOT", 3, 1, [](int n, const std::string& e) { return "X := " + Repeat("NOT ", n) + e; }},
    {"calls' arguments", 3, 2, [](int n, const std::string& e) { return "X := " + Wrap("TRUNC(", n, e, ")"); }},
    {"a call statement's arguments", 1, 2, [](int n, const std::string& e) { return Wrap("TRUNC(", n, e, ")"); }},
    {"indexes", 3, 2, [](int n, const std::string& e) { return "X := " + Wrap("A[", n, e, "]"); }},
    {"an assigned element's indexes", 1, 2,
     [](int n, const std::string& e) { return Wrap("A[", n, e, "]") + " := 1"; }},
    {"a constant's brackets", 2, 2,
     [](int n, const std::string& e) { return "CONST C = " + Wrap("(", n, e, ")") + ";"; }},
    {"BEGIN END", 3, 1, [](int n, const std::string& e) { return Wrap("BEGIN ", n, "X := " + e, " END"); }},
    {"IF", 3, 1, [](int n, const std::string& e) { return Repeat("IF TRUE THEN ", n) + "X := " + e; }},
    {"ELSE", 3, 1,
     [](int n, const std::string& e) { return Repeat("IF TRUE THEN X := 1 ELSE ", n) + "X := " + e; }},
    {"WHILE", 3, 1, [](int n, const std::string& e) { return Repeat("WHILE FALSE DO ", n) + "X := " + e; }},
    {"FOR", 3, 1, [](int n, const std::string& e) { return Repeat("FOR I := 1 TO 1 DO ", n) + "X := " + e; }},
    {"REPEAT", 3, 1, [](int n, const std::string& e) { return Wrap("REPEAT ", n, "X := " + e, " UNTIL TRUE"); }},
};

// The kind's text with exactly that many levels open at its deepest point.
std::string TextWithLevels(const TNestingKind& kind, int levels) {
    const int n = (levels - kind.base) / kind.per;
    return kind.text(n, Repeat("-", (levels - kind.base) % kind.per) + "1");
}

std::string CompileOutcome(const std::string& text) {
    std::string outcome;
    RunOnSmallStack([&] {
        Fixture f;
        outcome = CompileError(f.script, text);
    });
    return outcome;
}

}  // namespace

TEST(Nesting, EachKindCompilesAtTheLimitAndIsRefusedOnePast) {
    for (const TNestingKind& kind : kNestingKinds) {
        EXPECT_EQ(CompileOutcome(TextWithLevels(kind, kMaxNesting)), "<no error>") << kind.name;
        // Both parities past the limit: a bracket opens two levels at once.
        for (const int levels : {kMaxNesting + 1, kMaxNesting + 2}) {
            const std::string outcome = CompileOutcome(TextWithLevels(kind, levels));
            EXPECT_NE(outcome.find(kTooDeep), std::string::npos) << kind.name << " at " << levels << ": " << outcome;
        }
    }
}
