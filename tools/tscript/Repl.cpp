#include "Repl.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "Console.h"
#include "Echo.h"
#include "Host.h"
#include "LineReader.h"
#include "Report.h"
#include "Source.h"
#include "Values.h"

#ifndef TSCRIPT_VERSION
#define TSCRIPT_VERSION "1.0.0"
#endif

namespace tscript {

namespace {

const char kPrompt[] = "> ";
const char kContinuationPrompt[] = ">> ";

const char kReplHelp[] =
    "Type a statement or an expression; an expression's value is printed.\n"
    "An unfinished entry (BEGIN without END, a trailing DO or operator, an open\n"
    "parenthesis) continues on the next line after the >> prompt.\n"
    "  :vars   list the variables with their kinds and values\n"
    "  :tree   show the compiled tree of the last entry\n"
    "  :help   show this help\n"
    "  :quit   end the session\n"
    "Variables are kept from one entry to the next. On a terminal, Up and Down\n"
    "recall earlier lines (kept in ~/.tscript_history) and Ctrl-R searches\n"
    "them. Ctrl-C stops a running entry or drops the one being typed; Ctrl-D\n"
    "ends, as :quit does.\n";

struct SavedVar {
    std::string name;
    fw::Variant value;
};

class Session {
public:
    explicit Session(const Options& options) : options_(options), reader_(LineReader::ForStandardInput()) {
        host_.ApplyLimits(options.maxMemory, options.maxSteps);
        for (const Preset& p : options.presets) Save(p.name, p.value);
    }

    int Run() {
        Output& out = StdOut();
        if (reader_->Interactive())
            PrintError("tscript " TSCRIPT_VERSION " - :help for help; variables are kept; Ctrl-D ends.");
        std::string pending;  // the lines of an unfinished entry
        Script::TUnfinishedScanner scanner;  // of pending, line by line
        bool continuing = false;
        for (;;) {
            std::string line;
            const LineReader::Status status = reader_->Read(continuing ? kContinuationPrompt : kPrompt, line);
            if (status == LineReader::Status::Interrupted) {
                gInterrupted = 0;
                gTimedOut = 0;
                pending.clear();
                continuing = false;
                continue;
            }
            if (status == LineReader::Status::End) {
                if (continuing) RunEntry(pending);
                if (reader_->Interactive()) out.Write("\n");
                break;
            }
            reader_->Remember(line);
            if (!continuing) {
                const Command command = RunCommand(line);
                if (command == Command::Quit) break;
                if (command == Command::Done) continue;
            }
            const std::string piece = continuing ? "\r\n" + line : line;
            if (!continuing) scanner = Script::TUnfinishedScanner();
            pending += piece;
            scanner.Add(piece);
            continuing = scanner.Unfinished();
            if (continuing) continue;
            RunEntry(pending);
            pending.clear();
            if (out.Failed()) break;
        }
        out.Flush();
        return kExitOk;
    }

private:
    enum class Command { None, Done, Quit };

    // A line that starts with a colon is a command of the REPL (no
    // statement starts with one).
    Command RunCommand(const std::string& line) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != ':') return Command::None;
        std::string command = line.substr(start);
        command.erase(command.find_last_not_of(" \t") + 1);
        Output& out = StdOut();
        if (command == ":help") {
            out.Write(kReplHelp);
        } else if (command == ":vars") {
            for (const SavedVar& v : saved_)
                out.Write(v.name + " : " + KindText(v.value) + " = " + ValueText(v.value) + "\n");
        } else if (command == ":quit") {
            return Command::Quit;
        } else if (command == ":tree") {
            // The script holds the tree of the last entry that compiled, and
            // none after one that did not.
            if (host_.script().Tree()) PrintTree(host_.script(), out);
            else out.Write("The last entry did not compile.\n");
        } else {
            PrintError("unknown command " + command + "; :help lists the commands");
        }
        out.Flush();
        return Command::Done;
    }

    void RunEntry(const std::string& text) {
        ++entry_;
        Source source = Source::FromText(reader_->Interactive() ? "<input>" : "<input " + std::to_string(entry_) + ">",
                                         text);
        Output& out = StdOut();
        out.ResetLineStart();
        Script::TScript& script = host_.script();
        Guarded(source, host_.library(), [&] {
            ArmTimer(options_.timeout);
            StopIfRequested();
            const bool echo = Compile(source.text);
            RestoreVariables();
            StopIfRequested();
            try {
                script.Execute();
            } catch (const Script::ERuntimeError& e) {
                SaveVariables();
                if (echo) throw InEntry(e, static_cast<int32_t>(source.text.size()));
                throw;
            } catch (...) {
                SaveVariables();
                throw;
            }
            DisarmTimer();
            SaveVariables();
            PrintResult(echo);
            return kExitOk;
        });
        DisarmTimer();
        gInterrupted = 0;
        gTimedOut = 0;
        if (out.Failed()) return;
        if (!out.AtLineStart()) out.Write("\n");
        out.Flush();
    }

    // Compiles the entry as statements, or else as an expression whose value
    // goes to RESULT; true for an expression. A call of a function with a
    // result is a statement, but a person typing one wants to see its value.
    bool Compile(const std::string& text) {
        Script::TScript& script = host_.script();
        script.SetText(text);
        try {
            script.Compile();
            if (!IsValueCall(script)) return false;
        } catch (const Script::ESyntaxError&) {
            if (!CompileExpression(text)) throw;
            return true;
        }
        if (!CompileExpression(text)) {
            script.SetText(text);
            script.Compile();
            return false;
        }
        return true;
    }

    bool CompileExpression(const std::string& text) {
        Script::TScript& script = host_.script();
        script.SetText(EchoText(text));
        try {
            script.Compile();
            return true;
        } catch (const Script::ESyntaxError&) {
            return false;
        }
    }

    // The tree is one call of a function that gives a value.
    static bool IsValueCall(Script::TScript& script) {
        const Script::TFuncExpr* root = script.Tree();
        if (!root || root->Args.size() != 1 || !root->Args[0]->IsFuncNode()) return false;
        return root->Args[0]->GetResType() != Script::atVoid;
    }

    // Prints RESULT on a line of its own when the entry gave it a value; an
    // expression's value always.
    void PrintResult(bool echo) {
        std::optional<fw::Variant> result;
        if (const Script::TVariable* variable = host_.script().ResultVariable()) result = variable->Value;
        if (!result || (result->IsEmpty() && !echo)) return;
        const std::string text = result->Type() == fw::varString ? fw::VarToStr(*result) : ValueText(*result);
        Output& out = StdOut();
        if (!out.AtLineStart()) out.Write("\n");
        out.Write(text + "\n");
    }

    // Merges the script's variables into saved: a variable's current value
    // replaces the saved one; saved names the entry did not restore (an
    // entry's CONST of the same name hides them) are kept for the entries
    // after it.
    void SaveVariables() {
        for (Script::TVariable* v : host_.script().Variables()) {
            if (v->Value.IsEmpty() || v->Name == "RESULT") continue;
            Save(v->Name, v->Value);
        }
    }

    void Save(const std::string& name, const fw::Variant& value) {
        auto [at, added] = savedIndex_.try_emplace(name, saved_.size());
        if (added) saved_.push_back({name, value});
        else saved_[at->second].value = value;
    }

    void RestoreVariables() {
        for (const SavedVar& v : saved_) {
            try {
                host_.script().SetVar(v.name, v.value);
            } catch (const fw::Exception&) {
                // the entry declared a constant of that name: the constant wins
            }
        }
    }

    const Options& options_;
    Host host_;
    std::unique_ptr<LineReader> reader_;
    std::vector<SavedVar> saved_;  // in the order they came to be
    std::unordered_map<std::string, size_t> savedIndex_;  // name -> place in saved_
    int entry_ = 0;
};

}  // namespace

int Repl(const Options& options) { return Session(options).Run(); }

}  // namespace tscript
