// The message pump under a pending flag. The evaluators complete a call
// testing the step countdown alone, so work that host code announces must
// reach the countdown before the next call completes, wherever that host code
// ran: in a host's node, in a host function that goes on to evaluate its
// argument, in the pump itself, before the run, or on another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/Exception.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// What the pump saw: X's value at each run. A pump that keeps its work
// pending runs again after the next completed call.
struct TWatch {
    std::atomic<bool> pending{false};
    bool keep = false;
    TScript* script = nullptr;
    std::string log;
};

void Pump(void* context) {
    auto& watch = *static_cast<TWatch*>(context);
    if (!watch.keep) watch.pending = false;
    const fw::Variant x = watch.script->GetVar("X");
    watch.log += (x.IsEmpty() ? std::string("-") : std::to_string(fw::VarToInt(x))) + ";";
}

// A host's node that announces work whenever it is asked for its value.
class TAnnouncing final : public TExpr {
public:
    explicit TAnnouncing(std::atomic<bool>& pending) : TExpr("ANNOUNCING", -1), pending_(pending) {}
    TArgType GetResType() override { return atInteger; }
    void Eval(fw::Variant& result) override {
        pending_ = true;
        result = fw::VarFromInt(1);
    }

private:
    std::atomic<bool>& pending_;
};

// A host's variable node that announces work when it is read.
class TAnnouncingVar final : public TVarExpr {
public:
    TAnnouncingVar(TVariable* variable, std::atomic<bool>& pending) : TVarExpr(variable, -1), pending_(pending) {}
    void Eval(fw::Variant& result) override {
        pending_ = true;
        TVarExpr::Eval(result);
    }

private:
    std::atomic<bool>& pending_;
};

// A fixture whose pump watches it, with the evaluators or with the general
// protocol for every call node that chooses while it lives.
struct TWatched {
    TWatched(bool reference, bool keep) : previous(ReferenceProtocol()) {
        SetReferenceProtocol(reference);
        watch.script = &f.script;
        watch.keep = keep;
    }
    ~TWatched() {
        fw::Application().SetProcessMessagesHook(nullptr);
        SetReferenceProtocol(previous);
    }
    // Installs the pump, with work pending from the start or not.
    void Pumping(bool pending) {
        fw::Application().SetProcessMessagesHook(&Pump, &watch, &watch.pending);
        watch.pending = pending;
    }
    const bool previous;
    Fixture f;
    TWatch watch;
};

using TBuild = std::function<std::unique_ptr<TExpr>(Fixture&, TWatch&)>;

// The pump's log for a tree built and evaluated once, with the evaluators or
// with the general protocol.
std::string PumpLog(const TBuild& build, bool reference, bool pendingAtStart = false, bool keep = false) {
    TWatched w(reference, keep);
    TWatch& watch = w.watch;
    AddLambda(w.f.library, "NOTIFY", atVoid, {atFunc | atAll}, [&watch](const TArgs& args, fw::Variant&) {
        watch.pending = true;
        fw::Variant scratch;
        args[0]->Eval(scratch);
    });
    AddLambda(w.f.library, "ANNOUNCE", atVoid, {}, [&watch](const TArgs&, fw::Variant&) { watch.pending = true; });
    w.f.script.SetVar("V", fw::VarFromInt(10));
    auto tree = build(w.f, watch);
    w.Pumping(pendingAtStart);
    fw::Variant result;
    tree->Eval(result);
    return watch.log;
}

std::unique_ptr<TExpr> Set(Fixture& f, std::unique_ptr<TExpr> value) {
    return Call(f.script, "SET", 1, Var(f.script, "X"), std::move(value));
}
std::unique_ptr<TExpr> Plus(Fixture& f, std::unique_ptr<TExpr> a, std::unique_ptr<TExpr> b) {
    return Call(f.script, "+", 1, std::move(a), std::move(b));
}
// X := 0; X := <operand> + 1 (or + (X + 1)); X := X + 1; X := X * 2
std::unique_ptr<TExpr> AfterOperand(Fixture& f, std::unique_ptr<TExpr> operand, bool callOnTheRight = false) {
    auto right = callOnTheRight ? Plus(f, Var(f.script, "X"), Int(1)) : Int(1);
    return Call(f.script, "BEGIN", 1, Call(f.script, "ARRAY", 1, Var(f.script, "A"), Int(2)),
                Call(f.script, "SET", 1, Elem(f.script, "A", Int(1)), Int(5)), Set(f, Int(0)),
                Set(f, Plus(f, std::move(operand), std::move(right))),
                Set(f, Plus(f, Var(f.script, "X"), Int(1))),
                Set(f, Call(f.script, "*", 1, Var(f.script, "X"), Int(2))));
}

}  // namespace

TEST(PendingWork, PumpsAtTheSameCallsBothWays) {
    struct Case {
        const char* name;
        TBuild build;
        bool pendingAtStart = false;
        bool keep = false;
        const char* log;  // what the general protocol's pump sees
    };
    const Case cases[] = {
        {"a host's node announces",
         [](Fixture& f, TWatch& w) { return AfterOperand(f, std::make_unique<TAnnouncing>(w.pending)); }, false,
         false, "0;"},
        // The general protocol reads a plain variable in place, and
        // evaluates it (through the host's Eval) beside a call.
        {"a host's variable node announces",
         [](Fixture& f, TWatch& w) {
             return AfterOperand(f, std::make_unique<TAnnouncingVar>(f.script.GetVariable("V"), w.pending), true);
         },
         false, false, "0;"},
        {"an element indexed by a host's node",
         [](Fixture& f, TWatch& w) {
             return AfterOperand(f, Elem(f.script, "A", std::make_unique<TAnnouncing>(w.pending)));
         },
         false, false, "0;"},
        // IF takes its condition's operands itself.
        {"a host's node in a condition",
         [](Fixture& f, TWatch& w) {
             return Call(f.script, "BEGIN", 1, Set(f, Int(0)),
                         Call(f.script, "IF", 1, Call(f.script, ">", 1, std::make_unique<TAnnouncing>(w.pending), Int(0)),
                              Set(f, Plus(f, Var(f.script, "X"), Int(1)))),
                         Set(f, Plus(f, Var(f.script, "X"), Int(1))));
         },
         false, false, "0;"},
        {"a host function announces, then evaluates its argument",
         [](Fixture& f, TWatch&) {
             return Call(f.script, "BEGIN", 1, Set(f, Int(0)),
                         Call(f.script, "NOTIFY", 1,
                              Call(f.script, "BEGIN", 1, Set(f, Plus(f, Var(f.script, "X"), Int(1))),
                                   Set(f, Plus(f, Var(f.script, "X"), Int(2))))));
         },
         false, false, "0;"},
        {"work pending before the tree runs",
         [](Fixture& f, TWatch&) { return Call(f.script, "BEGIN", 1, Set(f, Int(4)), Set(f, Plus(f, Var(f.script, "X"), Int(1)))); },
         true, false, "4;"},
        {"a pump that leaves its work pending",
         [](Fixture& f, TWatch&) { return Call(f.script, "BEGIN", 1, Set(f, Int(4)), Set(f, Plus(f, Var(f.script, "X"), Int(1)))); },
         true, true, "4;4;5;5;"},
        {"a host function announces, the pump leaves the work pending",
         [](Fixture& f, TWatch&) {
             return Call(f.script, "BEGIN", 1, Set(f, Int(0)), Call(f.script, "ANNOUNCE", 1),
                         Set(f, Plus(f, Var(f.script, "X"), Int(1))));
         },
         false, true, "0;0;1;1;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PumpLog(c.build, true, c.pendingAtStart, c.keep), c.log) << c.name;
        EXPECT_EQ(PumpLog(c.build, false, c.pendingAtStart, c.keep), c.log) << c.name;
    }
}

// Work announced from another thread is seen within a chunk of calls: a loop
// that only the pump can end ends. The time limit keeps a failure finite.
TEST(PendingWork, WorkFromAnotherThreadIsSeen) {
    Fixture f;
    std::atomic<bool> pending{false};
    fw::Application().SetProcessMessagesHook([](void*) { throw fw::Exception("Stopped"); }, nullptr, &pending);
    f.script.SetTimeLimit(std::chrono::seconds(10));
    f.script.SetText("X := 0; WHILE X >= 0 DO X := X + 1");
    f.script.Compile();
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pending = true;
    });
    std::string message;
    try {
        f.script.Execute();
    } catch (const fw::Exception& e) {
        message = e.Message();
    }
    host.join();
    fw::Application().SetProcessMessagesHook(nullptr);
    EXPECT_EQ(message.rfind("Runtimeerror: Stopped", 0), 0u) << message;
}

// A pump that leaves its work pending runs after every completed call, and
// the step limit still stops the run at the same call as the general
// protocol does, however the countdown's chunks fall.
TEST(PendingWork, WorkLeftPendingKeepsTheStepCount) {
    auto run = [](bool reference, uint64_t steps) {
        TWatched w(reference, true);
        w.Pumping(true);
        w.f.script.SetMaxSteps(steps);
        w.f.script.SetText("X := 0; WHILE X < 700 DO BEGIN X := X + 1; IF X MOD 3 = 0 THEN Y := X END");
        std::string outcome;
        try {
            w.f.script.Execute();
        } catch (const ERuntimeError& e) {
            outcome = e.Message();
        }
        const std::string& log = w.watch.log;
        return outcome + " / " + std::to_string(log.size()) + " / " + log.substr(log.size() > 40 ? log.size() - 40 : 0);
    };
    for (uint64_t steps : {1, 2, 3, 7, 100, 1023, 1024, 1025, 2049, 4000}) {
        const std::string reference = run(true, steps);
        EXPECT_EQ(run(false, steps), reference) << steps;
        EXPECT_NE(reference.find("Step limit"), std::string::npos) << reference;
    }
}
