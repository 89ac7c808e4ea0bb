// Packed statements (core/PackedTrees.h) against the same scripts kept whole:
// a budget of 0 packs every top-level statement, the default budget packs
// none of these short ones. Whatever a host can see must not tell the two
// apart: the tree it asks for, results, errors and their positions, nodes a
// host function kept, and what compiling shows the statement handler.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/core/Expr.h"
#include "Script/core/PackedTrees.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Variant.h"
#include "support/NestedFailingIndexes.h"
#include "support/Repeat.h"
#include "support/Shape.h"
#include "support/SmallStack.h"

using namespace Script;
using testing_support::Repeat;
using testing_support::RunOnSmallStack;
using testing_support::Shape;

namespace {

constexpr size_t kWhole = TPackedTrees::kDefaultBudget;
constexpr size_t kBudgets[] = {kWhole, 0};

std::string ValueText(const fw::Variant& v) {
    std::string text = std::to_string(v.Type()) + ":";
    // A Double by its bits: a constant must come back exactly.
    if (v.Type() == fw::varDouble) return text + std::to_string(std::bit_cast<uint64_t>(v.DoubleValue()));
    if (v.IsArray()) {
        text += "[";
        for (const fw::Variant& e : v.ArrayValue().elements) text += ValueText(e) + ",";
        return text + "]";
    }
    try {
        return text + fw::VarToStr(v);
    } catch (const fw::Exception&) {
        return text + "?";
    }
}

// Every node, parent before its arguments, with all a host can read of it.
std::vector<std::string> Dump(const TExpr* root) {
    std::vector<std::string> lines;
    if (!root) return lines;
    std::vector<std::pair<const TExpr*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        std::ostringstream line;
        line << depth << " k" << static_cast<int>(node->Kind()) << " " << node->Name() << " @" << node->Position
             << " h" << node->Height();
        switch (node->Kind()) {
            case TExprKind::Func: {
                auto& call = const_cast<TFuncExpr&>(static_cast<const TFuncExpr&>(*node));
                line << " t" << call.GetResType() << "/" << call.ResType << " f"
                     << static_cast<const void*>(call.Function.get()) << " n" << call.Args.size();
                for (auto arg = call.Args.rbegin(); arg != call.Args.rend(); ++arg) pending.push_back({arg->get(), depth + 1});
                break;
            }
            case TExprKind::Array: {
                const auto& element = static_cast<const TArrayExpr&>(*node);
                line << " v" << element.Variable->Name;
                pending.push_back({element.Index.get(), depth + 1});
                break;
            }
            case TExprKind::Var: line << " v" << static_cast<const TVarExpr&>(*node).Variable->Name; break;
            case TExprKind::Const: line << " c" << ValueText(static_cast<const TConstExpr&>(*node).Value); break;
            case TExprKind::Other: line << " other"; break;
        }
        lines.push_back(line.str());
    }
    return lines;
}

// Every node's address, in the order Dump shows them.
std::vector<const TExpr*> Nodes(const TExpr* root) {
    std::vector<const TExpr*> nodes;
    std::vector<const TExpr*> pending{root};
    while (!pending.empty()) {
        const TExpr* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        if (node->Kind() == TExprKind::Func) {
            const auto& args = static_cast<const TFuncExpr&>(*node).Args;
            for (auto arg = args.rbegin(); arg != args.rend(); ++arg) pending.push_back(arg->get());
        } else if (node->Kind() == TExprKind::Array) {
            pending.push_back(static_cast<const TArrayExpr&>(*node).Index.get());
        }
    }
    return nodes;
}

// Empty when the dumps agree, else the first few lines that differ.
std::string Differences(const std::vector<std::string>& whole, const std::vector<std::string>& packed) {
    std::string found;
    int shown = 0;
    for (size_t i = 0; i < std::max(whole.size(), packed.size()) && shown < 4; ++i) {
        const std::string a = i < whole.size() ? whole[i] : "<none>";
        const std::string b = i < packed.size() ? packed[i] : "<none>";
        if (a == b) continue;
        found += "node " + std::to_string(i) + ": whole [" + a + "] packed [" + b + "]\n";
        ++shown;
    }
    return found;
}

// Host functions, and a message pump that acts at a chosen run. A statement
// that calls any of them is kept built once it has run; the others are
// built for each run and released after it.
struct Host {
    TFuncs library;
    TFunc write, keep, keepVar, kept, fail, bump;
    std::string output;
    std::vector<TExpr*> keptNodes;
    long pumps = 0;   // in the current Execute
    long pumpAt = 0;  // the pump's run at which atPump runs; 0: none
    std::function<void()> atPump;

    template <typename F>
    void Add(TFunc& function, const char* declaration, F&& body) {
        function.SetDeclaration(declaration);
        function.SetOnEval(std::forward<F>(body));
        function.SetFuncs(&library);
    }

    Host() {
        Add(write, "WRITE(ALL OPEN)", [this](TArgList& args, fw::Variant&) {
            for (int i = 0; i < args.GetCount(); ++i) output += ValueText(args.Value(i)) + " ";
        });
        // Keeps the node it is handed, for KEPT to evaluate later.
        Add(keep, "KEEP(FUNC ALL)", [this](TArgList& args, fw::Variant&) { keptNodes.push_back(args.Getarg(0)); });
        Add(keepVar, "KEEPVAR(VAR ALL)",
            [this](TArgList& args, fw::Variant&) { keptNodes.push_back(args.Getarg(0)); });
        Add(kept, "KEPT(INTEGER): ALL", [this](TArgList& args, fw::Variant& result) {
            keptNodes.at(static_cast<size_t>(args.Int(0)))->Eval(result);
        });
        Add(fail, "FAIL(INTEGER): INTEGER", [](TArgList& args, fw::Variant& result) {
            if (args.Int(0) == 1) throw fw::Exception("host failed");
            result = fw::VarFromInt(args.Int(0) * 2);
        });
        Add(bump, "BUMP(VAR INTEGER): INTEGER", [](TArgList& args, fw::Variant& result) {
            result = fw::VarFromInt(args.Int(0) + 1);
            args.SetVar(0, result);
        });
    }

    std::unique_ptr<TScript> Script(const std::string& text, size_t budget) {
        auto script = std::make_unique<TScript>(library, text);
        script->SetTreeBudget(budget);
        return script;
    }
};

// Installs the host's pump for a scope.
class PumpScope {
public:
    explicit PumpScope(Host& host) {
        host.pumps = 0;
        fw::Application().SetProcessMessagesHook(&Pump, &host);
    }
    ~PumpScope() { fw::Application().SetProcessMessagesHook(nullptr); }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

private:
    static void Pump(void* context) {
        auto& host = *static_cast<Host*>(context);
        if (++host.pumps == host.pumpAt && host.atPump) host.atPump();
    }
};

struct Outcome {
    std::string error;  // class and message; empty when the run succeeded
    int32_t position = 0;
    std::string result, variables, output;
    long pumps = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{error [" << o.error << "] at " << o.position << ", result " << o.result << ", output ["
               << o.output << "], pumps " << o.pumps << ", variables " << o.variables << "}";
}

// Executes (compiling first where the text is not compiled) under the pump.
Outcome Executed(TScript& script, Host& host) {
    Outcome outcome;
    host.output.clear();
    {
        PumpScope pump(host);
        try {
            script.Execute();
        } catch (const ERuntimeAbort& e) {
            outcome.error = "abort: " + e.Message();
            outcome.position = e.Position();
        } catch (const EScriptError& e) {
            outcome.error = "script: " + e.Message();
            outcome.position = e.Position();
        } catch (const fw::Exception& e) {
            outcome.error = "exception: " + e.Message();
        } catch (const std::exception& e) {
            outcome.error = std::string("std: ") + e.what();
        }
        outcome.pumps = host.pumps;
    }
    outcome.output = host.output;
    for (TVariable* variable : script.Variables())
        outcome.variables += variable->Name + "=" + ValueText(variable->Value) + " ";
    // Looked up, not asked for: asking makes the variable.
    const TDataItem* result = script.FindDataItem("RESULT");
    outcome.result = result ? ValueText(result->Value) : "none";
    return outcome;
}

// Constants of the kinds a text cannot write, which a host presets.
void PresetConstants(TScript& script) {
    script.SetConst("DT", fw::Variant::FromDate(45000.25));
    script.SetConst("CU", fw::Variant::FromCurrencyScaled(123456));
    script.SetConst("SM", fw::Variant::FromSmallint(-3));
    script.SetConst("SG", fw::Variant::FromSingle(0.5f));
    script.SetConst("BY", fw::Variant::FromByte(200));
    script.SetConst("NL", fw::Variant::Null());
    script.SetConst("WS", fw::Variant::FromWide(u"wide"));
}

// Every statement kind, calls of 0 to 5 arguments, elements in indexes, and
// constants of every kind, with statements that call the host among them.
const char* const kEveryKind =
    "CONST N = 7;\n"
    "CONST T = 'name';\n"
    "CONST F = TRUE;\n"
    "X := 1; Y := -5; Z := 2.5; W := 'str'; B := TRUE; C := FALSE; K := N; L := T; FF := F;\n"
    "Q := -2147483647 - 1; QQ := 2147483647; E := 1.5E300; E2 := -0.0; E3 := 0.1;\n"
    "D := DT; M := CU; S := SM; G := SG; BB := BY; NU := NL; WI := WS;\n"
    "IF X > 0 THEN Y := 1 ELSE Y := 2;\n"
    "IF B THEN ;;\n"
    "WHILE X < 3 DO X := X + 1;\n"
    "REPEAT X := X - 1; Y := Y + 1 UNTIL X <= 0;\n"
    "FOR I := 1 TO 3 DO Z := Z + I;\n"
    "FOR I := 3 DOWNTO 1 DO BEGIN Z := Z - I; ; END;\n"
    ";;\n"
    "BEGIN END;\n"
    "BEGIN X := LENGTH('abc'); W := COPY('abcdef', 2, 3) END;\n"
    "ARRAY(A, 4); A[0] := 1; A[A[0]] := 2; A[A[A[0]] + 1] := A[A[0]] * 10 + A[0];\n"
    "WRITE; WRITE(1); WRITE(1, 'a'); WRITE(1, 'a', 2.5, X, -3);\n"
    "IF NOT (X = 3) THEN WRITE(A[A[A[0]] + 1], -X, - 2.5);\n"
    "RESULT := TRUNC(NOW) * 0 + A[3]";

const char* const kTreeTexts[] = {
    kEveryKind,
    "",
    ";",
    "X := 1",
    "WRITE",
    "X := ((((1 + 2) * 3) - 4) DIV 5) + LENGTH(COPY('abc', 1, 2 + 0))",
    "ARRAY(A, 2); A[0] := 1; A[A[A[0] - 1] - 1] := A[A[0] * 0 + 0 * A[0]] + 1; ; ; RESULT := A[0]",
};

// The tree a host asks for is the tree the parser built, whether asked
// for right after Compile, after runs that built and released the packed
// statements, before and after them, or after runs that built them for
// good.
TEST(PackedTrees, TheTreeAHostAsksForIsTheParsersTree) {
    Host host;
    for (const char* text : kTreeTexts) {
        SCOPED_TRACE(text);
        auto whole = host.Script(text, kWhole);
        PresetConstants(*whole);
        whole->Compile();
        const std::vector<std::string> expected = Dump(whole->Tree());
        const Outcome wholeRun = Executed(*whole, host);
        ASSERT_EQ(wholeRun.error, "");
        EXPECT_EQ(Differences(expected, Dump(whole->Tree())), "");

        auto asked = host.Script(text, 0);
        PresetConstants(*asked);
        asked->Compile();
        EXPECT_EQ(Differences(expected, Dump(asked->Tree())), "");
        EXPECT_EQ(Executed(*asked, host), wholeRun);
        EXPECT_EQ(Differences(expected, Dump(asked->Tree())), "");

        auto run = host.Script(text, 0);
        PresetConstants(*run);
        EXPECT_EQ(Executed(*run, host), wholeRun);
        EXPECT_EQ(Executed(*run, host), wholeRun);
        EXPECT_EQ(Differences(expected, Dump(run->Tree())), "");
        EXPECT_EQ(Executed(*run, host), wholeRun);

        // Packed, then run where the tree has room: built for good.
        auto roomy = host.Script(text, 0);
        PresetConstants(*roomy);
        roomy->Compile();
        roomy->SetTreeBudget(kWhole);
        EXPECT_EQ(Executed(*roomy, host), wholeRun);
        EXPECT_EQ(Executed(*roomy, host), wholeRun);
        EXPECT_EQ(Differences(expected, Dump(roomy->Tree())), "");
    }
}

// A host function may keep a node it is handed and evaluate it in a later
// statement, or after the run: the statement it came from stays built,
// whether the host's call is the statement itself or lies within it.
TEST(PackedTrees, NodesAHostKeptOutliveTheirStatement) {
    const char* const text =
        "X := 2; ARRAY(A, 3); A[0] := 0; I := 1;\n"
        "KEEP(X * 10 + A[I - 1] * 0 + 1);\n"
        "IF TRUE THEN KEEPVAR(A[I + 1]);\n"
        "KEEPVAR(A[I]);\n"
        "X := 3; A[1] := 'one'; A[2] := 'two';\n"
        "RESULT := KEPT(0) + 0;\n"
        "R2 := KEPT(1) + KEPT(2) + '!'";
    Host host;
    for (size_t budget : kBudgets) {
        SCOPED_TRACE(budget);
        auto script = host.Script(text, budget);
        for (int run = 0; run < 2; ++run) {
            host.keptNodes.clear();
            const Outcome outcome = Executed(*script, host);
            ASSERT_EQ(outcome.error, "");
            EXPECT_EQ(outcome.result, "3:31");
            EXPECT_EQ(script->GetVar<std::string>("R2"), "twoone!");
            ASSERT_EQ(host.keptNodes.size(), 3u);
        }
        // From the host, after the run.
        script->SetVar("X", 5);
        fw::Variant value;
        host.keptNodes[0]->Eval(value);
        EXPECT_EQ(value.IntValue(), 51);
        script->SetVar("I", 0);
        host.keptNodes[1]->Eval(value);
        EXPECT_EQ(fw::VarToStr(value), "one");
        host.keptNodes[2]->Eval(value);
        EXPECT_EQ(fw::VarToStr(value), "0");
        auto whole = host.Script(text, kWhole);
        whole->Compile();
        EXPECT_EQ(Differences(Dump(whole->Tree()), Dump(script->Tree())), "");
    }
}

// The tree asked for from host code while a packed statement runs built
// for that run alone, with no host function in it to keep it: the run goes
// on with the nodes it holds, which stay for good, whether the statement
// then completes or fails.
TEST(PackedTrees, TheTreeAskedForWhileAStatementRunsStaysWhole) {
    const char* const text =
        "X := 0; FOR I := 1 TO 5 DO X := X + I * 2;\n"
        "ARRAY(A, 3); A[1] := X; A[2] := A[A[1] DIV 30 + 0] + 1;\n"
        "REPEAT X := X - 7 UNTIL X < 0;\n"
        "RESULT := A[2] * 100 + X";
    Host host;
    auto whole = host.Script(text, kWhole);
    whole->Compile();
    const std::vector<std::string> expected = Dump(whole->Tree());
    host.pumpAt = 0;
    const Outcome wholeRun = Executed(*whole, host);
    ASSERT_EQ(wholeRun.error, "");
    ASSERT_EQ(wholeRun.result, "3:3095");
    for (const bool stop : {false, true}) {
        for (long at = 1; at <= wholeRun.pumps; ++at) {
            SCOPED_TRACE(std::to_string(at) + (stop ? " and stop" : ""));
            host.pumpAt = at;
            host.atPump = [stop] {
                if (stop) throw fw::Exception("host stops");
            };
            const Outcome expectedRun = stop ? Executed(*host.Script(text, kWhole), host) : wholeRun;
            auto script = host.Script(text, 0);
            const TFuncExpr* asked = nullptr;
            std::vector<const TExpr*> given;  // the nodes the host was given
            host.atPump = [&] {
                asked = script->Tree();
                given = Nodes(asked);
                if (stop) throw fw::Exception("host stops");
            };
            EXPECT_EQ(Executed(*script, host), expectedRun);
            ASSERT_NE(asked, nullptr);
            // Still there, without asking again.
            EXPECT_EQ(Differences(expected, Dump(asked)), "");
            EXPECT_EQ(Nodes(asked), given);
            EXPECT_EQ(asked, script->Tree());
            EXPECT_EQ(Executed(*script, host), expectedRun);
            EXPECT_EQ(Nodes(asked), given);
            host.pumpAt = 0;
            EXPECT_EQ(Executed(*script, host), wholeRun);
            EXPECT_EQ(Differences(expected, Dump(script->Tree())), "");
        }
    }
    host.atPump = nullptr;
}

// A run that fails inside a packed statement leaves it packed and the script
// runnable: the same failure again, and success once its cause is gone.
TEST(PackedTrees, AFailedStatementLeavesTheScriptRunnable) {
    const char* const text =
        "X := 0; FOR I := 1 TO 4 DO X := X + I;\n"
        "ARRAY(A, 3); A[1] := X;\n"
        "Y := A[1] DIV D;\n"
        "Z := FAIL(F) + 1;\n"
        "RESULT := Y + Z + A[I - 4]";
    using TChange = std::function<void(TScript&, Host&)>;
    struct Case {
        std::string name;
        TChange breakIt, fixIt;
    };
    std::vector<Case> cases = {
        {"division by zero", [](TScript& s, Host&) { s.SetVar("D", 0); }, [](TScript& s, Host&) { s.SetVar("D", 2); }},
        {"host function fails", [](TScript& s, Host&) { s.SetVar("F", 1); },
         [](TScript& s, Host&) { s.SetVar("F", 3); }},
    };
    for (uint64_t steps : {1, 4, 9, 14, 19}) {
        cases.push_back({"step limit " + std::to_string(steps), [steps](TScript& s, Host&) { s.SetMaxSteps(steps); },
                         [](TScript& s, Host&) { s.SetMaxSteps(0); }});
    }
    for (long at : {1, 6, 14, 19}) {
        cases.push_back({"pump stops at " + std::to_string(at),
                         [at](TScript&, Host& h) {
                             h.pumpAt = at;
                             h.atPump = [] { throw fw::Exception("host stops"); };
                         },
                         [](TScript&, Host& h) { h.pumpAt = 0; }});
        cases.push_back({"terminated at " + std::to_string(at),
                         [at](TScript& s, Host& h) {
                             h.pumpAt = at;
                             h.atPump = [&s] { s.Terminate(); };
                         },
                         [](TScript&, Host& h) { h.pumpAt = 0; }});
    }
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Outcome> outcomes;
        for (size_t budget : kBudgets) {
            auto script = host.Script(text, budget);
            script->Compile();
            script->SetVar("D", 2);
            script->SetVar("F", 3);
            c.breakIt(*script, host);
            const Outcome failed = Executed(*script, host);
            EXPECT_NE(failed.error, "");
            EXPECT_EQ(Executed(*script, host), failed);
            c.fixIt(*script, host);
            const Outcome fixed = Executed(*script, host);
            EXPECT_EQ(fixed.error, "");
            EXPECT_EQ(fixed.result, "3:22");
            outcomes.push_back(failed);
            outcomes.push_back(fixed);
            host.atPump = nullptr;
        }
        EXPECT_EQ(outcomes[2], outcomes[0]);
        EXPECT_EQ(outcomes[3], outcomes[1]);
    }
}

// Runs, compiles and failed compiles in a row on one packed script, as at
// the default budget.
TEST(PackedTrees, RunsAndCompilesFollowEachOther) {
    const char* const text =
        "X := 0; FOR I := 1 TO 5 DO X := X + I * I;\n"
        "ARRAY(A, 3); A[1] := X; W := COPY('abcdef', 2, 3);\n"
        "RESULT := A[1] + LENGTH(W)";
    const char* const failing[] = {
        "X := 1; FOR I := 1 TO 2 DO X := X + I; Y := X; Z := (3 + ",
        "X := 1; FOR I := 1 TO 2 DO X := X + I; Y := X; Z := 'open",
        "X := 1; FOR I := 1 TO 2 DO X := X + I; Y := X; NOSUCH(1)",
        "X := 1; FOR I := 1 TO 2 DO X := X + I; Y := X) + 1",
    };
    Host host;
    std::vector<Outcome> outcomes[2];
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(kBudgets[b]);
        std::vector<Outcome>& seen = outcomes[b];
        auto script = host.Script(text, kBudgets[b]);
        const Outcome first = Executed(*script, host);
        EXPECT_EQ(first.result, "3:58");
        EXPECT_EQ(Executed(*script, host), first);
        EXPECT_EQ(Executed(*script, host), first);
        script->Compile();
        EXPECT_EQ(Executed(*script, host), first);
        script->SetText("RESULT := 'other' + COPY('xyz', 2, 1); FOR I := 1 TO 2 DO RESULT := RESULT + '!'");
        script->Compile();
        seen.push_back(Executed(*script, host));
        EXPECT_EQ(seen.back().result, "256:othery!!");
        for (const char* bad : failing) {
            script->SetText(bad);
            seen.push_back(Executed(*script, host));
            EXPECT_NE(seen.back().error, "") << bad;
            EXPECT_FALSE(script->Compiled());
            EXPECT_EQ(script->Tree(), nullptr);
            script->SetText(text);
            EXPECT_EQ(Executed(*script, host), first);
        }
        seen.push_back(first);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
}

// A statement of 100,000 operators is packed, built, run, released and built
// for good without recursion, its chain on its own and in an index. At the
// default budget the statements after the first long one are packed too.
TEST(PackedTrees, LongFlatStatementsNeedNoDeepStack) {
    RunOnSmallStack([] {
        const std::string text = "RESULT := 1" + Repeat(" + 1", 100000) + ";\nARRAY(A, 3); A[1] := 5;\nRESULT := RESULT + A[" +
                                 Repeat("0 + ", 100000) + "1] * 2";
        Host host;
        std::vector<std::string> dumps[2];
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE(kBudgets[b]);
            auto script = host.Script(text, kBudgets[b]);
            for (int run = 0; run < 2; ++run) {
                const Outcome outcome = Executed(*script, host);
                EXPECT_EQ(outcome.error, "");
                EXPECT_EQ(outcome.result, "3:100011");
            }
            dumps[b] = Dump(script->Tree());
            EXPECT_EQ(Executed(*script, host).result, "3:100011");
        }
        EXPECT_GT(dumps[0].size(), 400000u);
        EXPECT_EQ(Differences(dumps[0], dumps[1]), "");
    });
}

// The statement handler sees each top-level statement whole, in order, the
// very nodes a tree kept whole has; what it raises ends the Compile.
TEST(PackedTrees, TheStatementHandlerSeesEachStatementWhole) {
    Host host;
    auto whole = host.Script(kEveryKind, kWhole);
    PresetConstants(*whole);
    whole->Compile();
    std::vector<std::string> expected;
    for (const auto& statement : whole->Tree()->Args) {
        std::string text = Shape(statement.get());
        for (const std::string& line : Dump(statement.get())) text += "\n" + line;
        expected.push_back(text);
    }
    ASSERT_GT(expected.size(), 30u);
    for (size_t budget : kBudgets) {
        SCOPED_TRACE(budget);
        auto script = host.Script(kEveryKind, budget);
        PresetConstants(*script);
        std::vector<std::string> seen;
        script->SetOnStatement([&seen](const TExpr& statement) {
            std::string text = Shape(&statement);
            for (const std::string& line : Dump(&statement)) text += "\n" + line;
            seen.push_back(text);
        });
        script->Compile();
        EXPECT_EQ(seen, expected);

        // A handler that raises at the third statement: twice, then none.
        for (int attempt = 0; attempt < 2; ++attempt) {
            seen.clear();
            script->SetOnStatement([&seen](const TExpr& statement) {
                seen.push_back(Shape(&statement));
                if (seen.size() == 3) throw std::runtime_error("handler stops");
            });
            try {
                script->Compile();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "handler stops");
            }
            EXPECT_EQ(seen.size(), 3u);
            EXPECT_EQ(script->Tree(), nullptr);
        }
        script->SetOnStatement(nullptr);
        script->Compile();
        const Outcome outcome = Executed(*script, host);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.result, "3:21");
        EXPECT_EQ(Differences(Dump(whole->Tree()), Dump(script->Tree())), "");
    }
}

// Failing indexes nested in indexes, whose failure the element queries
// remember by the node, inside statements built and released at each run.
TEST(PackedTrees, NestedFailingIndexesRunAsWhole) {
    std::vector<const char*> texts(std::begin(testing_support::kNestedFailingIndexes),
                                   std::end(testing_support::kNestedFailingIndexes));
    texts.push_back("ARRAY(A, 2); X := A[(A[1 DIV 0] = 0)]; Y := A[(A[(A[2 DIV 0] = 0)] = 0)]; Z := A[(A[3 DIV 0] = 0)]");
    Host host;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<Outcome> outcomes[2];
        for (int b = 0; b < 2; ++b) {
            auto script = host.Script(text, kBudgets[b]);
            for (uint64_t steps = 0; steps <= 40; ++steps) {
                script->SetMaxSteps(steps);
                outcomes[b].push_back(Executed(*script, host));
                outcomes[b].push_back(Executed(*script, host));
            }
        }
        EXPECT_EQ(outcomes[1], outcomes[0]);
    }
}

}  // namespace
