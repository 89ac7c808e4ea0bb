// tscript: runs Script programs from the command line.
//
//   tscript [run] FILE | -e TEXT   compile and execute
//   tscript check FILE | -e TEXT   compile only
//   tscript tree FILE | -e TEXT    print the compiled tree
//   tscript code FILE | -e TEXT    print the flat code of its loops
//   tscript repl                   interactive loop
//   tscript --list-functions       the functions scripts can call
//
// Built on the public API only, as any host would be: one TFuncs with the
// built-ins plus WRITE, WRITELN and READLN registered through TFunc, and a
// TScript per text. Exit codes: 0 success, 1 script error, 2 usage or I/O
// error, 3 any other failure.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "Debugger.h"
#include "Host.h"
#include "Options.h"
#include "Profile.h"
#include "Repl.h"
#include "Report.h"
#include "Script/Script.h"
#include "Source.h"

#ifndef TSCRIPT_VERSION
#define TSCRIPT_VERSION "1.0.0"
#endif

namespace tscript {
namespace {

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
    const Script::TVariable* variable = script.ResultVariable();
    if (!variable || variable->Value.IsEmpty()) return;
    const fw::Variant& result = variable->Value;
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

void WarnUnassignedReads(SourceRef source, const Script::TUnassignedReads& reads, const std::vector<Preset>& presets) {
    std::vector<std::string> preset;
    for (const Preset& p : presets) preset.push_back(p.name);
    for (const Script::TUnassignedRead& read : reads.Found(preset))
        ReportWarning(source, read.Position, Script::TUnassignedReads::Warning(read));
}

// The run records its counts and times; the report follows what the script
// printed, or goes to the coverage file.
int RunProfiled(const Options& options, Script::TScript& script) {
    // Every statement is built now, so that the profile's statements are
    // the tree's for good.
    const Script::TFuncExpr& tree = *script.Tree();
    Script::TProfile profile;
    script.SetProfile(&profile);
    script.Execute();
    script.SetProfile(nullptr);
    DisarmTimer();
    PrintResult(script);
    Output& out = StdOut();
    if (!out.AtLineStart()) out.Write("\n");
    if (options.profile) {
        PrintHotLines(profile, tree, script.Text(), out);
        out.Write("\n");
    }
    const std::string coverage = CoverageText(profile, tree, script.Text());
    if (!options.coverageFile) out.Write(coverage);
    if (options.coverageFile) {
        std::FILE* file = std::fopen(options.coverageFile->c_str(), "wb");
        const bool written = file && std::fwrite(coverage.data(), 1, coverage.size(), file) == coverage.size();
        if (file && std::fclose(file) != 0) throw EUsage("cannot write " + *options.coverageFile);
        if (!written) throw EUsage("cannot write " + *options.coverageFile);
    }
    out.Flush();
    return kExitOk;
}

int RunSource(const Options& options, Source source) {
    Host host;
    host.ApplyLimits(options.maxMemory, options.maxSteps);
    Script::TScript& script = host.script();
    // The script holds the one copy of a text that may be long; reports
    // read it there.
    script.SetText(std::move(source.text));
    const SourceRef shown{source.name, script.Text()};
    return Guarded(shown, host.library(), [&] {
        // The time limit covers compiling too.
        ArmTimer(options.timeout);
        StopIfRequested();
        std::optional<Script::TUnassignedReads> reads;
        if (options.command == Command::Check) reads.emplace(script);
        script.Compile();
        if (options.command == Command::Check) {
            DisarmTimer();
            WarnUnassignedReads(shown, *reads, options.presets);
            return kExitOk;
        }
        if (options.command == Command::Tree) {
            DisarmTimer();
            PrintTree(script, StdOut());
            return kExitOk;
        }
        if (options.command == Command::Code) {
            DisarmTimer();
            StdOut().Write(Script::FlatCodeListing(*script.Tree(), script.Text()));
            return kExitOk;
        }
        ApplyPresets(script, options.presets);
        StopIfRequested();
        if (options.profile || options.coverage) return RunProfiled(options, script);
        script.Execute();
        DisarmTimer();
        PrintResult(script);
        StdOut().Flush();
        return kExitOk;
    });
}

// Every function a script can call by its name, with its declaration, one
// a line in the library's order. The operators and statements, which the
// library holds as functions too, have no such name.
int ListFunctions() {
    Host host;
    const Script::TFuncs& library = host.library();
    for (int i = 0; i < library.Count(); ++i) {
        const Script::TFunction& function = *library.Functions(i);
        if (Script::IsName(function.Name)) StdOut().Write(Script::DeclarationOf(function) + "\n");
    }
    return kExitOk;
}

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
    if (options.listFunctions) return ListFunctions();

    InstallSignalHandlers();
    SetTimeoutText(options.timeoutText);
    fw::Application().SetShowMessageHook(ShowMessageOnStdErr, nullptr);

    if (!options.commandGiven && !options.file && !options.eval) {
        if (StdIn().Interactive()) options.command = Command::Repl;
        else options.file.emplace(1, '-');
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
    if (options.command == Command::Debug) return Debug(options, std::move(source));
    return RunSource(options, std::move(source));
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
