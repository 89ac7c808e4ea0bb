#pragma once
// Runs a script several ways: with the general call protocol (the reference),
// with the call nodes' specialised evaluators (the tree), with the tree's
// loops as flat code (code/), and watched, as a debugger or a profiler would
// (a statement hook that does nothing, a profile that counts), and tells
// what differs: the output of WRITE and
// WRITELN, RESULT, the error's class, message and position, and what the
// message pump saw (how often it ran, and the variables' values each time).
// Shared by the differential tests and the fuzz harness.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "Script/components/Func.h"
#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/core/Expr.h"
#include "Script/debug/Debug.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/Exception.h"
#include "Script/framework/Variant.h"

namespace testing_support {

struct TRunOptions {
    std::vector<std::pair<std::string, fw::Variant>> vars;  // preset before Execute
    std::vector<std::string> input;                        // lines READLN returns, then ''
    // The pump stops the script (an Exception "Step budget exhausted") at
    // its budget-th run; 0: never. Keeps generated loops finite and tests
    // that both ways pump at the same calls.
    long pumpBudget = 0;
    // Records every variable's value at every pump, which shows a store the
    // pump should not see yet or an old text that was overwritten.
    bool watchVariables = false;
    // The pump runs only while a pending flag is set, as for a host that
    // announces its work; WRITE, WRITELN and BUMP set it, the pump clears it.
    bool pendingFlag = false;
    // The run's step limit (completed calls); 0: none. Both ways must stop
    // at the same call.
    uint64_t maxSteps = 0;
    // The script's tree budget (0: every top-level statement packed); none:
    // the default, which keeps the tree of a short text whole.
    std::optional<size_t> treeBudget;
    // How many times the compiled script is executed, until one fails.
    int runs = 1;
    // Records every statement a statement hook sees (its function, position
    // and depth) into the outcome's trace.
    bool traceStatements = false;
    // Counts the starts of each statement into the outcome's counts: by a
    // hook, or by the profile where the way is Profiled.
    bool countStatements = false;
};

struct TRunOutcome {
    std::string output;
    std::string result;      // RESULT's type code and text, or what reading it gave
    std::string errorClass;  // empty when the run succeeded
    std::string message;
    int32_t position = 0;
    long pumps = 0;
    uint64_t watched = 0;  // a hash of what the pump saw
    std::string variables;  // every variable's value after the run
    std::string trace;      // what the statement hook saw, where traced
    std::string counts;     // position:starts of each statement, where counted

    bool operator==(const TRunOutcome&) const = default;
    std::string Describe() const {
        std::ostringstream out;
        out << "output: [" << output << "]\nresult: " << result << "\nerror: " << errorClass << " [" << message
            << "] at " << position << "\npumps: " << pumps << ", watched " << watched
            << "\nvariables: " << variables << "\ntrace: " << trace << "\ncounts: " << counts;
        return out.str();
    }
};

namespace detail {

inline std::string ValueText(const fw::Variant& v, int depth = 0) {
    std::string text = std::to_string(v.Type()) + ":";
    if (v.IsArray()) {
        if (depth > 3) return text + "[...]";
        text += "[";
        for (const fw::Variant& e : v.ArrayValue().elements) text += ValueText(e, depth + 1) + ",";
        return text + "]";
    }
    try {
        return text + fw::VarToStr(v);
    } catch (const fw::Exception&) {
        return text + "?";
    }
}

inline void Fold(uint64_t& hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull;
}

struct TPumpState {
    Script::TScript* script = nullptr;
    long budget = 0;
    bool watch = false;
    std::atomic<bool> pending{false};
    long pumps = 0;
    uint64_t watched = 14695981039346656037ull;
};

inline void Pump(void* context) {
    auto& state = *static_cast<TPumpState*>(context);
    state.pending = false;
    ++state.pumps;
    if (state.watch) {
        for (int i = 0; i < state.script->DataItemCount(); ++i) {
            Script::TDataItem* item = state.script->DataItems(i);
            if (item->AsVariable()) Fold(state.watched, item->Name + "=" + ValueText(item->Value));
        }
    }
    if (state.budget > 0 && state.pumps >= state.budget) throw fw::Exception("Step budget exhausted");
}

}  // namespace detail

// The host functions RunScript gives a script.
inline constexpr const char* kWriteDeclaration = "WRITE(ALL OPEN)";
inline constexpr const char* kWritelnDeclaration = "WRITELN(ALL OPEN)";
inline constexpr const char* kReadlnDeclaration = "READLN(): STRING";
inline constexpr const char* kBumpDeclaration = "BUMP(VAR INTEGER): INTEGER";
inline constexpr const char* kTwiceDeclaration = "TWICE(FUNC ALL): ALL";
inline constexpr const char* kFailDeclaration = "FAIL(INTEGER): INTEGER";
inline constexpr const char* kDescribeDeclaration = "DESCRIBE(ALL, ADD): STRING";
inline constexpr const char* kAddDeclaration = "ADD(INTEGER, ALL): INTEGER";
inline constexpr const char* kSeenDeclaration = "SEEN(VOID): STRING";
inline constexpr const char* kHostDeclarations[] = {kWriteDeclaration,    kWritelnDeclaration, kReadlnDeclaration,
                                                   kBumpDeclaration,     kTwiceDeclaration,   kFailDeclaration,
                                                   kDescribeDeclaration, kAddDeclaration,     kSeenDeclaration};

// Hooked and Profiled ask for the flat code, which a watched run leaves
// aside.
enum class TWay { Reference, Tree, Code, Hooked, Profiled };
inline const char* WayName(TWay way) {
    switch (way) {
        case TWay::Reference: return "reference";
        case TWay::Tree: return "tree";
        case TWay::Code: return "flat code";
        case TWay::Hooked: return "hooked";
        case TWay::Profiled: return "profiled";
    }
    return "?";
}

// Runs the text once, every call node evaluated the way given.
inline TRunOutcome RunScript(const std::string& text, TWay way, const TRunOptions& options = {}) {
    const bool previous = Script::ReferenceProtocol();
    const bool previousCode = Script::FlatCode();
    Script::SetReferenceProtocol(way == TWay::Reference);
    Script::SetFlatCode(way == TWay::Code || way == TWay::Hooked || way == TWay::Profiled);
    TRunOutcome outcome;
    {
        Script::TScript script;
        detail::TPumpState pump;
        pump.script = &script;
        pump.budget = options.pumpBudget;
        pump.watch = options.watchVariables;
        auto announce = [&pump] { pump.pending = true; };
        Script::TFuncs library;
        Script::TFunc write, writeln, readln, bump, twice;
        auto print = [&outcome, announce](Script::TArgList& args) {
            announce();
            for (int i = 0; i < args.GetCount(); ++i) outcome.output += detail::ValueText(args.Value(i)) + " ";
        };
        write.SetDeclaration(kWriteDeclaration);
        write.SetOnEval([print](fw::TComponent*, Script::TArgList& args, fw::Variant&) { print(args); });
        write.SetFuncs(&library);
        writeln.SetDeclaration(kWritelnDeclaration);
        writeln.SetOnEval([print, &outcome](fw::TComponent*, Script::TArgList& args, fw::Variant&) {
            print(args);
            outcome.output += "\n";
        });
        writeln.SetFuncs(&library);
        size_t nextLine = 0;
        readln.SetDeclaration(kReadlnDeclaration);
        readln.SetOnEval([&](fw::TComponent*, Script::TArgList&, fw::Variant& result) {
            result = fw::VarFromLStr(nextLine < options.input.size() ? options.input[nextLine++] : "");
        });
        readln.SetFuncs(&library);
        // A call with an effect on a variable, and a callee that evaluates
        // its FUNC argument twice: both make order of evaluation visible.
        bump.SetDeclaration(kBumpDeclaration);
        bump.SetOnEval([announce](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            announce();
            result = fw::VarFromInt(static_cast<int32_t>(static_cast<uint32_t>(args.Int(0)) + 1u));
            args.SetVar(0, result);
        });
        bump.SetFuncs(&library);
        twice.SetDeclaration(kTwiceDeclaration);
        // It announces work first, which the argument's first completed
        // call must pump.
        twice.SetOnEval([announce](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            announce();
            args.Getarg(0)->Eval(result);
            args.Getarg(0)->Eval(result);
        });
        twice.SetFuncs(&library);
        // Host functions on by-value arguments: one that fails or returns
        // another kind as its argument asks, one that tells what it is
        // handed, and one that reads its arguments as Integers.
        Script::TFunc fail, describe, add, seen;
        fail.SetDeclaration(kFailDeclaration);
        fail.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            switch (args.Int(0)) {
                case 1: throw fw::Exception("host failed");
                case 2: throw std::runtime_error("host ran out");
                case 3: throw std::bad_alloc();
                case 4: result = fw::VarFromLStr("text"); break;
                default: result = fw::VarFromInt(args.Int(0) * 2);
            }
        });
        fail.SetFuncs(&library);
        describe.SetDeclaration(kDescribeDeclaration);
        describe.SetOnEval([announce](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            announce();
            std::string text = std::to_string(args.GetCount());
            for (int i = 0; i < args.GetCount(); ++i) {
                Script::TExpr* node = args.Getarg(i);
                fw::Variant value;
                node->Eval(value);
                text += " [" + std::to_string(static_cast<int>(node->Kind())) + node->Name() + "@" +
                        std::to_string(node->Position) + ":" + std::to_string(node->GetResType()) + "=" +
                        detail::ValueText(args.Value(i)) + "/" + detail::ValueText(value) + "]";
            }
            if (args.Getarg(args.GetCount())) text += " past the end";
            result = fw::VarFromLStr(text);
        });
        describe.SetFuncs(&library);
        add.SetDeclaration(kAddDeclaration);
        add.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            result = fw::VarFromInt(static_cast<int32_t>(static_cast<uint32_t>(args.Int(0)) +
                                                         static_cast<uint32_t>(args.Int(1))));
        });
        add.SetFuncs(&library);
        // A parameter that takes VOID: an undefined variable passes the kind
        // check and fails when its value is taken.
        seen.SetDeclaration(kSeenDeclaration);
        seen.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant& result) {
            result = fw::VarFromLStr(detail::ValueText(args.Value(0)));
        });
        seen.SetFuncs(&library);

        script.SetFunctions(&library);
        script.SetMaxSteps(options.maxSteps);
        if (options.treeBudget) script.SetTreeBudget(*options.treeBudget);
        script.SetText(text);
        Script::TProfile profile;
        if (way == TWay::Hooked)
            script.SetStatementHook([](const Script::TStatementEvent&) { return Script::TStatementAction::Continue; });
        if (way == TWay::Profiled) script.SetProfile(&profile);
        std::map<int32_t, uint64_t> counts;
        if (options.countStatements && way != TWay::Profiled)
            script.SetStatementHook([&counts](const Script::TStatementEvent& event) {
                ++counts[event.Statement.Position];
                return Script::TStatementAction::Continue;
            });
        if (options.traceStatements)
            script.SetStatementHook([&outcome](const Script::TStatementEvent& event) {
                outcome.trace += event.Statement.Function->Name + "@" + std::to_string(event.Statement.Position) +
                                 "/" + std::to_string(event.Depth) + " ";
                return Script::TStatementAction::Continue;
            });
        fw::Application().SetProcessMessagesHook(&detail::Pump, &pump, options.pendingFlag ? &pump.pending : nullptr);
        try {
            script.Compile();
            for (const auto& [name, value] : options.vars) script.SetVar(name, value);
            for (int run = 0; run < options.runs; ++run) script.Execute();
        } catch (const Script::ESyntaxError& e) {
            outcome.errorClass = "ESyntaxError";
            outcome.message = e.Message();
            outcome.position = e.Position();
        } catch (const Script::ERuntimeAbort& e) {
            outcome.errorClass = "ERuntimeAbort";
            outcome.message = e.Message();
            outcome.position = e.Position();
        } catch (const Script::ERuntimeError& e) {
            outcome.errorClass = "ERuntimeError";
            outcome.message = e.Message();
            outcome.position = e.Position();
        } catch (const fw::Exception& e) {
            outcome.errorClass = "Exception";
            outcome.message = e.Message();
        } catch (const std::exception& e) {
            outcome.errorClass = "std::exception";
            outcome.message = e.what();
        }
        fw::Application().SetProcessMessagesHook(nullptr);
        try {
            outcome.result = detail::ValueText(script.GetScriptResult());
        } catch (const fw::Exception& e) {
            outcome.result = "<" + e.Message() + ">";
        }
        for (int i = 0; i < script.DataItemCount(); ++i) {
            Script::TDataItem* item = script.DataItems(i);
            if (item->AsVariable()) outcome.variables += item->Name + "=" + detail::ValueText(item->Value) + " ";
        }
        if (options.countStatements && way == TWay::Profiled)
            for (const auto& statement : profile.Statements()) counts[statement.Position] += statement.Count;
        for (const auto& [position, starts] : counts)
            outcome.counts += std::to_string(position) + ":" + std::to_string(starts) + " ";
        outcome.pumps = pump.pumps;
        outcome.watched = pump.watched;
    }
    Script::SetReferenceProtocol(previous);
    Script::SetFlatCode(previousCode);
    return outcome;
}
// The same with the general protocol, or the specialised evaluators.
inline TRunOutcome RunScript(const std::string& text, bool reference, const TRunOptions& options = {}) {
    return RunScript(text, reference ? TWay::Reference : TWay::Tree, options);
}

// A library of RunScript's host functions, without handlers: what a script
// may call, for the generator to draw calls from.
inline const Script::TFuncs& HostFunctions() {
    struct TLibrary {
        Script::TFuncs funcs;
        Script::TFunc functions[std::size(kHostDeclarations)];
        TLibrary() {
            for (size_t i = 0; i < std::size(kHostDeclarations); ++i) {
                functions[i].SetDeclaration(kHostDeclarations[i]);
                functions[i].SetFuncs(&funcs);
            }
        }
    };
    static const TLibrary library;
    return library.funcs;
}

// Empty when every other way gives the reference's outcome, else
// the reference's and the first that differs.
inline std::string CompareBothWays(const std::string& text, const TRunOptions& options = {}) {
    const TRunOutcome reference = RunScript(text, TWay::Reference, options);
    for (const TWay way : {TWay::Tree, TWay::Code, TWay::Hooked, TWay::Profiled}) {
        const TRunOutcome outcome = RunScript(text, way, options);
        if (!(outcome == reference))
            return std::string(WayName(way)) + ":\n" + outcome.Describe() + "\nreference:\n" + reference.Describe();
    }
    return {};
}

// Empty when the text runs alike with its top-level statements packed as
// with its tree whole, each of the ways, each compiled script executed
// twice; else both outcomes.
inline std::string ComparePackedToWhole(const std::string& text, const TRunOptions& given = {}) {
    TRunOptions options = given;
    options.runs = 2;
    for (const TWay way : {TWay::Tree, TWay::Reference, TWay::Code, TWay::Hooked, TWay::Profiled}) {
        options.treeBudget.reset();
        const TRunOutcome whole = RunScript(text, way, options);
        options.treeBudget = 0;
        const TRunOutcome packed = RunScript(text, way, options);
        if (!(whole == packed))
            return std::string(WayName(way)) + ", whole:\n" + whole.Describe() + "\npacked:\n" + packed.Describe();
    }
    return {};
}

}  // namespace testing_support
