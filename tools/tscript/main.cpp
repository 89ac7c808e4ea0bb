// tscript: runs Script programs from the command line.
//
//   tscript [run] FILE | -e TEXT   compile and execute
//   tscript check FILE | -e TEXT   compile only
//   tscript tree FILE | -e TEXT    print the compiled tree
//   tscript repl                   interactive loop
//
// Built on the public API only, as any host would be: one TFuncs with the
// built-ins plus WRITE, WRITELN and READLN registered through TFunc, and a
// TScript per text. Exit codes: 0 success, 1 script error, 2 usage or I/O
// error, 3 any other failure.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "Script/Script.h"
#include "Source.h"

#ifndef TSCRIPT_VERSION
#define TSCRIPT_VERSION "1.0.0"
#endif

namespace tscript {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitScriptError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOther = 3;

const char kUsage[] =
    "Usage: tscript [run] [OPTIONS] FILE     compile and execute a script\n"
    "       tscript run [OPTIONS] -e TEXT    execute TEXT\n"
    "       tscript check FILE | -e TEXT     compile only\n"
    "       tscript tree FILE | -e TEXT      print the compiled tree\n"
    "       tscript repl [OPTIONS]           interactive loop\n"
    "\n"
    "FILE '-' reads the script from standard input. Without arguments tscript\n"
    "starts the REPL when standard input is a terminal and otherwise runs the\n"
    "script read from standard input.\n"
    "\n"
    "Options:\n"
    "  -e, --eval TEXT        use TEXT as the script\n"
    "  --set NAME=VALUE       preset variable NAME after compiling (repeatable);\n"
    "                         VALUE is read as an Integer, a Float, True/False,\n"
    "                         or else taken as a String\n"
    "  --timeout SECONDS      stop the script with a run-time error after SECONDS\n"
    "                         (compiling included)\n"
    "  --max-memory SIZE      bytes of strings and arrays a script may hold, with\n"
    "                         an optional suffix K, M or G (default 1G; 0: none)\n"
    "  --max-steps N          calls a script may make (default and 0: no limit)\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"
    "\n"
    "Scripts may call WRITE(...), WRITELN(...) and READLN besides the built-ins.\n"
    "Exit status: 0 success, 1 script error, 2 usage or I/O error, 3 other error.\n";

enum class Command { Run, Check, Tree, Repl };

struct Preset {
    std::string name;
    fw::Variant value;
};

struct Options {
    Command command = Command::Run;
    bool commandGiven = false;
    std::optional<std::string> file;
    std::optional<std::string> eval;
    std::vector<Preset> presets;
    double timeout = 0;
    std::string timeoutText;
    uint64_t maxMemory = Script::kDefaultMaxMemory;
    uint64_t maxSteps = 0;
    bool help = false;
    bool version = false;
};

class EUsage {
public:
    explicit EUsage(std::string message) : message(std::move(message)) {}
    std::string message;
};

// Raised by a host function to stop the script; the call at which it is
// thrown reports it as a run-time error.
class EStopped : public fw::Exception {
public:
    using fw::Exception::Exception;
};

std::string gTimeoutText;

// Why Ctrl-C or the timer stopped the script (they stop it with Terminate,
// whose message names no reason).
std::string StopText() {
    if (gTimedOut) return "Script stopped: time limit of " + gTimeoutText + " seconds exceeded";
    return "Script stopped by the user (Ctrl-C)";
}

bool StopRequested() { return gInterrupted || gTimedOut; }

void ShowMessageOnStdErr(void*, const std::string& text) {
    StdOut().Flush();
    StdErr().Write(text);
    StdErr().Write("\n");
    StdErr().Flush();
}

void PrintError(const std::string& text) {
    StdOut().Flush();
    StdErr().Write(text);
    StdErr().Write("\n");
    StdErr().Flush();
}

// ----------------------------------------------------------------------------
// Values given on the command line

bool IsIdentifier(const std::string& name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !digit(c)) return false;
    return true;
}

// An Integer (decimal, 32 bits), a Float (decimal with '.' and/or exponent),
// True/False in any case, or else the text as a String.
fw::Variant ParseValue(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    const char* digits = (first != last && (*first == '-' || *first == '+')) ? first + 1 : first;
    if (digits != last && *digits >= '0' && *digits <= '9') {
        int64_t wide = 0;
        auto ri = std::from_chars(digits, last, wide);
        if (ri.ec == std::errc() && ri.ptr == last) {
            if (*first == '-') wide = -wide;
            if (wide >= INT32_MIN && wide <= INT32_MAX) return fw::VarFromInt(static_cast<int32_t>(wide));
        }
        double d = 0;
        auto rd = std::from_chars(digits, last, d, std::chars_format::general);
        if (rd.ec == std::errc() && rd.ptr == last && std::isfinite(d)) return fw::VarFromReal(*first == '-' ? -d : d);
    }
    std::string upper = fw::UpperCase(text);
    if (upper == "TRUE") return fw::VarFromBool(true);
    if (upper == "FALSE") return fw::VarFromBool(false);
    return fw::VarFromLStr(text);
}

Preset ParsePreset(const std::string& arg) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) throw EUsage("--set " + arg + ": expected NAME=VALUE");
    std::string name = arg.substr(0, eq);
    if (!IsIdentifier(name)) throw EUsage("--set " + arg + ": \"" + name + "\" is not a valid variable name");
    if (Script::KeywordType(fw::UpperCase(name)) != Script::ttBEZ)
        throw EUsage("--set " + arg + ": \"" + name + "\" is a keyword");
    return Preset{fw::UpperCase(name), ParseValue(arg.substr(eq + 1))};
}

// A byte count: decimal digits with an optional K, M or G (powers of 1024).
uint64_t ParseSize(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    uint64_t unit = 1;
    if (r.ec == std::errc() && r.ptr + 1 == last) {
        switch (*r.ptr) {
            case 'k': case 'K': unit = uint64_t(1) << 10; break;
            case 'm': case 'M': unit = uint64_t(1) << 20; break;
            case 'g': case 'G': unit = uint64_t(1) << 30; break;
            default: unit = 0; break;
        }
    } else if (r.ptr != last) {
        unit = 0;
    }
    if (r.ec != std::errc() || unit == 0 || value > UINT64_MAX / unit)
        throw EUsage(option + " " + text + ": expected a number of bytes, optionally with K, M or G");
    return value * unit;
}

uint64_t ParseCount(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    if (r.ec != std::errc() || r.ptr != last) throw EUsage(option + " " + text + ": expected a whole number");
    return value;
}

double ParseTimeout(const std::string& text) {
    double seconds = 0;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, seconds, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != last || !(seconds > 0) || seconds > 1e7)
        throw EUsage("--timeout " + text + ": expected a number of seconds greater than 0");
    return seconds;
}

Options ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const std::string& option) -> std::string {
            if (i + 1 >= argc) throw EUsage("option " + option + " needs a value");
            return argv[++i];
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-e" || arg == "--eval") {
            if (options.eval) throw EUsage("option " + arg + " given twice");
            options.eval = value(arg);
        } else if (arg.rfind("--eval=", 0) == 0) {
            if (options.eval) throw EUsage("option --eval given twice");
            options.eval = arg.substr(7);
        } else if (arg == "--set") {
            options.presets.push_back(ParsePreset(value(arg)));
        } else if (arg.rfind("--set=", 0) == 0) {
            options.presets.push_back(ParsePreset(arg.substr(6)));
        } else if (arg == "--timeout") {
            options.timeoutText = value(arg);
            options.timeout = ParseTimeout(options.timeoutText);
        } else if (arg.rfind("--timeout=", 0) == 0) {
            options.timeoutText = arg.substr(10);
            options.timeout = ParseTimeout(options.timeoutText);
        } else if (arg == "--max-memory") {
            options.maxMemory = ParseSize(arg, value(arg));
        } else if (arg.rfind("--max-memory=", 0) == 0) {
            options.maxMemory = ParseSize("--max-memory", arg.substr(13));
        } else if (arg == "--max-steps") {
            options.maxSteps = ParseCount(arg, value(arg));
        } else if (arg.rfind("--max-steps=", 0) == 0) {
            options.maxSteps = ParseCount("--max-steps", arg.substr(12));
        } else {
            throw EUsage("unknown option " + arg);
        }
    }
    size_t next = 0;
    if (!positional.empty()) {
        const std::string& first = positional[0];
        struct Named {
            const char* name;
            Command command;
        };
        for (Named c : {Named{"run", Command::Run}, Named{"check", Command::Check}, Named{"tree", Command::Tree},
                        Named{"repl", Command::Repl}}) {
            if (first == c.name) {
                options.command = c.command;
                options.commandGiven = true;
                next = 1;
            }
        }
    }
    if (next < positional.size()) options.file = positional[next++];
    if (next < positional.size()) throw EUsage("unexpected argument " + positional[next]);
    if (options.command == Command::Repl && (options.file || options.eval))
        throw EUsage("repl takes no file and no -e");
    if (options.file && options.eval) throw EUsage("give either a FILE or -e TEXT, not both");
    if (options.commandGiven && options.command != Command::Repl && !options.file && !options.eval)
        throw EUsage("missing FILE or -e TEXT");
    return options;
}

// ----------------------------------------------------------------------------
// The host: a library with WRITE, WRITELN and READLN, and one script

class Host {
public:
    Host() {
        write_.SetDeclaration("WRITE(ALL OPEN)");
        write_.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant&) { Write(Join(args)); });
        write_.SetFuncs(&funcs_);
        writeln_.SetDeclaration("WRITELN(ALL OPEN)");
        writeln_.SetOnEval([](fw::TComponent*, Script::TArgList& args, fw::Variant&) { Write(Join(args) + "\n"); });
        writeln_.SetFuncs(&funcs_);
        readln_.SetDeclaration("READLN(): STRING");
        readln_.SetOnEval([](fw::TComponent*, Script::TArgList&, fw::Variant& result) {
            StdOut().Flush();
            std::string line;
            for (;;) {
                Input::Status status = StdIn().ReadLine(line);
                if (status == Input::Status::Interrupted) {
                    if (StopRequested()) throw EStopped(StopText());
                    continue;
                }
                if (status == Input::Status::End) line.clear();
                break;
            }
            result = fw::VarFromLStr(line);
        });
        readln_.SetFuncs(&funcs_);
        script_.SetFuncs(&funcs_);
        gStopTarget.store(&script_);
    }
    ~Host() { gStopTarget.store(nullptr); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Script::TScript& script() { return script_; }

    void ApplyLimits(const Options& options) {
        script_.SetMaxMemory(options.maxMemory);
        script_.SetMaxSteps(options.maxSteps);
    }

private:
    // Output that can no longer be written ends the script: nobody would see
    // what it does next, and a script writing to a closed pipe would run on.
    static void Write(const std::string& text) {
        StdOut().Write(text);
        if (StdOut().Failed()) throw EStopped("writing standard output failed");
    }

    // Every argument as VarToStr gives it; an array fails with the
    // framework's conversion error before anything is written.
    static std::string Join(Script::TArgList& args) {
        std::string text;
        for (int i = 0; i < args.GetCount(); ++i) text += fw::VarToStr(args.Value(i));
        return text;
    }

    // Declared in this order so that the script and the functions go before
    // the library they refer to.
    Script::TFuncs funcs_;
    Script::TFunc write_;
    Script::TFunc writeln_;
    Script::TFunc readln_;
    Script::TScript script_;
};

// ----------------------------------------------------------------------------
// Reporting

void ReportScriptError(const Source& source, const Script::EScriptError& error) {
    StdOut().Flush();
    Location at = source.Locate(error.Position());
    std::string text;
    if (at.line == 0) {
        text = source.name + ": " + error.Message() + "\n";
    } else {
        text = source.name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
               error.Message() + "\n";
        const std::string& line = source.Line(at.line);
        text += line + "\n";
        for (int i = 1; i < at.column; ++i)
            text += static_cast<size_t>(i - 1) < line.size() && line[static_cast<size_t>(i - 1)] == '\t' ? '\t' : ' ';
        text += "^\n";
    }
    StdErr().Write(text);
    StdErr().Flush();
}

// Runs body; script errors are shown with their place in the source and give
// exit code 1, other failures exit code 3.
template <typename F>
int Guarded(const Source& source, F&& body) {
    try {
        return body();
    } catch (const Script::EScriptError& e) {
        DisarmTimer();
        // Lost output ends the script; main reports it as an I/O error.
        if (StdOut().Failed()) return kExitUsage;
        // Ctrl-C and the timer stop the script with Terminate: say which it was.
        if (StopRequested() && dynamic_cast<const Script::ERuntimeError*>(&e) &&
            e.Message() == Script::ERuntimeError(Script::LoadStr(Script::rteTerminated), e.Position()).Message())
            ReportScriptError(source, Script::ERuntimeError(StopText(), e.Position()));
        else
            ReportScriptError(source, e);
        return kExitScriptError;
    } catch (const EUsage& e) {
        DisarmTimer();
        PrintError("tscript: " + e.message);
        return kExitUsage;
    } catch (const fw::Exception& e) {
        DisarmTimer();
        PrintError(source.name + ": " + e.Message());
        return kExitOther;
    } catch (const std::bad_alloc&) {
        DisarmTimer();
        PrintError(source.name + ": out of memory");
        return kExitOther;
    } catch (const std::exception& e) {
        DisarmTimer();
        PrintError(source.name + ": " + e.what());
        return kExitOther;
    }
}

void ApplyPresets(Script::TScript& script, const std::vector<Preset>& presets) {
    for (const Preset& p : presets) {
        try {
            script.SetVar(p.name, p.value);
        } catch (const fw::Exception& e) {
            throw EUsage("--set " + p.name + ": " + e.Message());
        }
    }
}

// Prints RESULT on a line of its own when the script gave it a value.
void PrintResult(Script::TScript& script) {
    // A script may declare RESULT as a constant; then no variable holds a result.
    Script::TDataItem* item = script.FindDataItem("RESULT");
    if (item && !item->AsVariable()) return;
    fw::Variant result = script.GetScriptResult();
    if (result.IsEmpty()) return;
    std::string text;
    try {
        text = fw::VarToStr(result);
    } catch (const fw::EConvertError& e) {
        throw fw::Exception("RESULT can't be printed: " + e.Message());
    }
    Output& out = StdOut();
    if (!out.AtLineStart()) out.Write("\n");
    out.Write(text);
    out.Write("\n");
}

// Compile and Execute each start without a stop request, so a Ctrl-C that
// came before one of them stops the run here.
void StopIfRequested() {
    if (StopRequested()) throw Script::ERuntimeError(StopText(), -1);
}

int RunSource(const Options& options, const Source& source) {
    Host host;
    host.ApplyLimits(options);
    Script::TScript& script = host.script();
    return Guarded(source, [&] {
        script.SetText(source.text);
        // The time limit covers compiling too.
        ArmTimer(options.timeout);
        StopIfRequested();
        script.Compile();
        if (options.command == Command::Check) return kExitOk;
        if (options.command == Command::Tree) {
            DisarmTimer();
            StdOut().Write(RenderTree(script));
            return kExitOk;
        }
        ApplyPresets(script, options.presets);
        StopIfRequested();
        script.Execute();
        DisarmTimer();
        PrintResult(script);
        StdOut().Flush();
        return kExitOk;
    });
}

// ----------------------------------------------------------------------------
// The REPL

struct SavedVar {
    std::string name;
    fw::Variant value;
};

// Merges the script's variables into saved: a variable's current value
// replaces the saved one; saved names the entry did not restore (an entry's
// CONST of the same name hides them) are kept for the entries after it.
void SaveVariables(Script::TScript& script, std::vector<SavedVar>& saved) {
    for (int i = 0; i < script.DataItemCount(); ++i) {
        Script::TDataItem* item = script.DataItems(i);
        if (!dynamic_cast<Script::TVariable*>(item) || item->Value.IsEmpty() || item->Name == "RESULT") continue;
        auto it = std::find_if(saved.begin(), saved.end(), [&](const SavedVar& v) { return v.name == item->Name; });
        if (it != saved.end()) it->value = item->Value;
        else saved.push_back({item->Name, item->Value});
    }
}

void RestoreVariables(Script::TScript& script, const std::vector<SavedVar>& saved) {
    for (const SavedVar& v : saved) {
        try {
            script.SetVar(v.name, v.value);
        } catch (const fw::Exception&) {
            // the entry declared a constant of that name: the constant wins
        }
    }
}

int Repl(const Options& options) {
    Host host;
    host.ApplyLimits(options);
    Script::TScript& script = host.script();
    Input& in = StdIn();
    Output& out = StdOut();
    const bool interactive = in.Interactive();
    std::vector<SavedVar> saved;
    for (const Preset& p : options.presets) saved.push_back({p.name, p.value});
    if (interactive)
        PrintError("tscript " TSCRIPT_VERSION " - one entry per line; variables are kept; Ctrl-D ends.");
    int entry = 0;
    for (;;) {
        if (interactive) {
            out.Write("> ");
            out.Flush();
        }
        std::string line;
        Input::Status status = in.ReadLine(line);
        if (status == Input::Status::Interrupted) {
            gInterrupted = 0;
            gTimedOut = 0;
            out.Write("\n");
            continue;
        }
        if (status == Input::Status::End) {
            if (interactive) out.Write("\n");
            break;
        }
        ++entry;
        Source source = Source::FromText(interactive ? "<input>" : "<input " + std::to_string(entry) + ">", line);
        out.ResetLineStart();
        Guarded(source, [&] {
            script.SetText(source.text);
            ArmTimer(options.timeout);
            StopIfRequested();
            script.Compile();
            RestoreVariables(script, saved);
            StopIfRequested();
            try {
                script.Execute();
            } catch (...) {
                SaveVariables(script, saved);
                throw;
            }
            DisarmTimer();
            SaveVariables(script, saved);
            PrintResult(script);
            return kExitOk;
        });
        DisarmTimer();
        gInterrupted = 0;
        gTimedOut = 0;
        if (out.Failed()) break;
        if (!out.AtLineStart()) out.Write("\n");
        out.Flush();
    }
    out.Flush();
    return kExitOk;
}

// ----------------------------------------------------------------------------

int Main(int argc, char** argv) {
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const EUsage& e) {
        PrintError("tscript: " + e.message + "\nTry 'tscript --help'.");
        return kExitUsage;
    }
    if (options.help) {
        StdOut().Write(kUsage);
        return kExitOk;
    }
    if (options.version) {
        StdOut().Write("tscript " TSCRIPT_VERSION "\n");
        return kExitOk;
    }

    InstallSignalHandlers();
    gTimeoutText = options.timeoutText;
    fw::Application().SetShowMessageHook(ShowMessageOnStdErr, nullptr);

    if (!options.commandGiven && !options.file && !options.eval) {
        if (StdIn().Interactive()) options.command = Command::Repl;
        else options.file = "-";
    }
    if (options.command == Command::Repl) return Repl(options);

    Source source;
    if (options.eval) {
        source = Source::FromText("<command line>", *options.eval);
    } else {
        std::string error;
        // No text longer than the script can compile under its memory limit
        // (at most what the tokenizer takes) is read in.
        Script::TScript probe;
        probe.SetMaxMemory(options.maxMemory);
        std::optional<Source> loaded = Source::Load(*options.file, probe.MaxTextLength(), error);
        if (!loaded) {
            PrintError("tscript: " + error);
            return kExitUsage;
        }
        source = std::move(*loaded);
    }
    return RunSource(options, source);
}

}  // namespace
}  // namespace tscript

int main(int argc, char** argv) {
    int code = tscript::kExitOther;
    try {
        code = tscript::Main(argc, argv);
    } catch (const std::exception& e) {
        tscript::PrintError(std::string("tscript: ") + e.what());
    } catch (...) {
        tscript::PrintError("tscript: unexpected failure");
    }
    tscript::StdOut().Flush();
    if (tscript::StdOut().Failed()) {
        tscript::PrintError("tscript: writing standard output failed; output was lost");
        if (code == tscript::kExitOk) code = tscript::kExitUsage;
    }
    tscript::StdErr().Flush();
    return code;
}
