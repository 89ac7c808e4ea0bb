/*
 * Runs a script under a command prompt, with two loops that share RunCommand: the one in Run while
 * no script is running, and the one in OnStatement while a script is paused. Start calls Execute,
 * which calls OnStatement through the statement hook, so a paused script is simply a hook call
 * that has not returned yet. The stepper decides at which statements to pause, and commands such
 * as step or continue set its mode before the run goes on. running_, current_ and quitting_ carry
 * the state between the two loops. The script has to be compiled once before the first command,
 * because the stepper is built from its tree.
 */
#include "Debugger.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>

#include "Console.h"
#include "Echo.h"
#include "Host.h"
#include "LineReader.h"
#include "Report.h"
#include "Values.h"

namespace tscript {

namespace {

const char kPrompt[] = "(tsdb) ";
constexpr int kListContext = 4;  // lines shown above and below by list

const char kDebugHelp[] =
    "  break LINE, b LINE   pause at the first statement on LINE; without\n"
    "                       LINE, list the breakpoints\n"
    "  delete [N]           delete breakpoint N, or all of them\n"
    "  run, r               start the script\n"
    "  continue, c          run on to the next breakpoint\n"
    "  step, s              run to the next statement (starts the script)\n"
    "  next, n              run to the next statement at this depth or above:\n"
    "                       an IF, WHILE, REPEAT or FOR runs whole\n"
    "  finish               run until the enclosing statement is left\n"
    "  print EXPR, p EXPR   the value of EXPR over the current variables\n"
    "  vars                 the variables with their kinds and values\n"
    "  where                the statements being run, innermost first\n"
    "  list, l              the source around the current line\n"
    "  quit, q              end the session\n"
    "An empty line repeats step or next. Ctrl-C pauses the running script.\n";

// Strips blanks and tabs only. For "  b 12 " the first kept index is 2 and the last is 5, so 5 - 2
// + 1 = 4 characters remain: "b 12".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number must fill the whole text: "12" gives 12, while "12x", an empty text and a value too
// large for int give nullopt. A minus sign is accepted, so callers must cope with negative
// numbers.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(text.data(), last, value);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    return value;
}

// One debugging session: the script, its breakpoints and the prompt. The stepper knows breakpoints
// by line, while numbers_ adds the numbers the user sees, so Break and Delete must change both
// together.
class Session {
public:
    Session(const Options& options, Source source)
        : options_(options), source_(std::move(source)), reader_(LineReader::ForStandardInput()) {
        host_.ApplyLimits(options.maxMemory, options.maxSteps);
        lines_.SetText(source_.text);
    }

    int Run() {
        Script::TScript& script = host_.script();
        script.SetText(source_.text);
        // This first compile reports a faulty script before any prompt appears, and its failure
        // code becomes the exit code of the session.
        const int compiled = Guarded(source_, host_.library(), [&] {
            script.Compile();
            return kExitOk;
        });
        if (compiled != kExitOk) return compiled;
        stepper_.emplace(script.Text(), *script.Tree());
        if (reader_->Interactive())
            PrintError("tscript debug " + source_.name + " - help lists the commands; run starts the script.");
        // Ctrl-C pauses the script instead of stopping it.
        gInterruptPauses.store(true);
        // The result of RunCommand is not needed here, since no paused run waits for it; quit ends
        // this loop through quitting_.
        while (!quitting_) {
            std::string line;
            if (!ReadCommand(line)) break;
            RunCommand(line);
        }
        gInterruptPauses.store(false);
        StdOut().Flush();
        return kExitOk;
    }

private:
    // What a command asks of a paused run.
    enum class TGo { Stay, Resume, Quit };

    // False at the end of the input. Without a terminal the commands are
    // echoed after the prompt, so that a log reads as the session did.
    bool ReadCommand(std::string& line) {
        Output& out = StdOut();
        // Output of the script may have left the cursor in the middle of a line, and the prompt
        // should start on its own.
        if (!out.AtLineStart()) out.Write("\n");
        for (;;) {
            const LineReader::Status status = reader_->Read(kPrompt, line);
            if (status == LineReader::Status::Interrupted) {
                // Ctrl-C at the prompt only asks for the line again. The flag must be cleared, or
                // the next Ctrl-C would end the process in OnSignal.
                gInterrupted = 0;
                continue;
            }
            if (status == LineReader::Status::End) {
                if (reader_->Interactive()) out.Write("\n");
                return false;
            }
            break;
        }
        reader_->Remember(line);
        if (!reader_->Interactive()) out.Write(std::string(kPrompt) + line + "\n");
        return true;
    }

    // Carries out one command for either loop. The result matters only to a paused run: Stay reads
    // another command, Resume lets the script go on and Quit stops it.
    TGo RunCommand(std::string line) {
        line = Trimmed(line);
        if (line.empty()) line = repeatable_;
        // "b 12" splits at index 1 into the word "b" and the argument "12". Without a blank,
        // substr takes the whole line as the word.
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : Trimmed(line.substr(space));
        // Cleared for each command and set again only by step and next, so an empty line after,
        // say, print does nothing.
        repeatable_.clear();
        Output& out = StdOut();
        TGo go = TGo::Stay;
        if (word.empty()) {
        } else if (word == "help" || word == "h") {
            out.Write(kDebugHelp);
        } else if (word == "break" || word == "b") {
            Break(argument);
        } else if (word == "delete" || word == "d") {
            Delete(argument);
        } else if (word == "run" || word == "r") {
            if (running_) out.Write("The script is running; continue runs it on.\n");
            else Start();
        } else if (word == "step" || word == "s" || word == "next" || word == "n") {
            repeatable_ = word;
            // The mode is set before the script starts or resumes, because OnStatement asks the
            // stepper at the next statement. While idle, this is how step both starts the script
            // and chooses where it pauses.
            if (word[0] == 's') stepper_->Step();
            else stepper_->Next();
            if (running_) go = TGo::Resume;
            else Start();
        } else if (word == "continue" || word == "c" || word == "finish") {
            if (!running_) {
                out.Write("The script is not running; run starts it.\n");
            } else {
                if (word == "finish") stepper_->Finish();
                else stepper_->Continue();
                go = TGo::Resume;
            }
        } else if (word == "print" || word == "p") {
            if (WhileRunning()) Print(argument);
        } else if (word == "vars") {
            if (WhileRunning()) Vars();
        } else if (word == "where" || word == "bt") {
            if (WhileRunning()) Where();
        } else if (word == "list" || word == "l") {
            List(current_ ? stepper_->LineOf(Script::StatementStart(*current_)) : 1);
        } else if (word == "quit" || word == "q") {
            // Both are needed: go ends the loop of a paused run, and quitting_ then tells Start to
            // stay silent and Run to leave its own loop.
            quitting_ = true;
            go = TGo::Quit;
        } else {
            out.Write("Unknown command " + word + "; help lists the commands.\n");
        }
        out.Flush();
        return go;
    }

    // Commands are read during a run only from inside OnStatement, so at a prompt running_ means
    // that the script is paused.
    bool WhileRunning() {
        if (running_) return true;
        StdOut().Write("The script is not running.\n");
        return false;
    }

    // Compiles afresh, so that each run starts from the presets alone, and
    // runs until the script ends or a quit stops it.
    void Start() {
        // Returns only when the run is over; the prompts shown meanwhile come from OnStatement,
        // deep inside Execute.
        Script::TScript& script = host_.script();
        Output& out = StdOut();
        const int code = Guarded(source_, host_.library(), [&] {
            script.Compile();
            for (const Preset& p : options_.presets) script.SetVar(p.name, p.value);
            script.SetStatementHook([this](const Script::TStatementEvent& event) { return OnStatement(event); });
            running_ = true;
            // An old Ctrl-C would otherwise pause the new run at its first statement.
            gInterrupted = 0;
            ArmTimer(options_.timeout);
            try {
                script.Execute();
            } catch (const Script::ERuntimeError&) {
                running_ = false;
                current_ = nullptr;
                // A quit ends Execute with a runtime error too. It is what the user asked for, so
                // it is swallowed here, while other errors go on to Guarded.
                if (quitting_) return kExitOk;
                throw;
            }
            DisarmTimer();
            return kExitOk;
        });
        // Repeated here for the ways out that skip the catch above: a normal end, or an error of
        // another kind.
        running_ = false;
        current_ = nullptr;
        script.ClearStatementHook();
        if (quitting_) return;
        if (!out.AtLineStart()) out.Write("\n");
        if (code != kExitOk) {
            out.Write("The script ended with an error.\n");
            return;
        }
        const Script::TVariable* result = script.ResultVariable();
        if (result && !result->Value.IsEmpty()) out.Write("The script ended: RESULT = " + ValueText(result->Value) + "\n");
        else out.Write("The script ended.\n");
    }

    // Called by the running script through the statement hook. It returns at once unless the
    // stepper wants a pause; otherwise it holds the script here and reads commands until one
    // resumes or stops it.
    Script::TStatementAction OnStatement(const Script::TStatementEvent& event) {
        if (quitting_) return Script::TStatementAction::Stop;
        const bool interrupted = gInterrupted != 0;
        if (interrupted) {
            gInterrupted = 0;
            // A pending Ctrl-C becomes a step request before ShouldStop is asked, so the usual
            // test brings about the pause.
            stepper_->Step();
        }
        if (!stepper_->ShouldStop(event)) return Script::TStatementAction::Continue;
        // Time spent at the prompt does not count against the limit. ArmTimer below starts the
        // full time again: with a timeout of 5 seconds, each stretch between two pauses may last 5
        // seconds.
        DisarmTimer();
        // Set only while this call waits at the prompt. The list command and ShowPause read it,
        // and it goes back to null before the script moves on.
        current_ = &event.Statement;
        ShowPause(interrupted);
        for (;;) {
            std::string line;
            if (!ReadCommand(line)) {
                // The end of the input counts as quit, so Start and Run wind up in the same way.
                quitting_ = true;
                return Script::TStatementAction::Stop;
            }
            const TGo go = RunCommand(line);
            if (go == TGo::Quit) return Script::TStatementAction::Stop;
            if (go == TGo::Resume) break;
        }
        current_ = nullptr;
        // A Ctrl-C left over from the pause must not stop the script again at its next statement.
        gInterrupted = 0;
        ArmTimer(options_.timeout);
        return Script::TStatementAction::Continue;
    }

    // An interrupt is named first, even on a line with a breakpoint. A pause that came from plain
    // stepping shows just the source line.
    void ShowPause(bool interrupted) {
        const int32_t start = Script::StatementStart(*current_);
        const int line = stepper_->LineOf(start);
        std::string where = source_.name + ":" + std::to_string(line) + ":" + std::to_string(stepper_->ColumnOf(start));
        Output& out = StdOut();
        if (!out.AtLineStart()) out.Write("\n");
        const auto breakpoint = numbers_.find(line);
        if (interrupted) out.Write("Paused at " + where + "\n");
        else if (stepper_->AtBreakpoint() && breakpoint != numbers_.end())
            out.Write("Breakpoint " + std::to_string(breakpoint->second) + " at " + where + "\n");
        ShowLine(line, true);
    }

    void ShowLine(int line, bool current) {
        std::string number = std::to_string(line);
        // Pads the number to four places: 12 gets two blanks, while 12345 is left as it is, since
        // the test keeps the unsigned subtraction from wrapping around.
        number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
        // Lines count from 1 but lines_ from 0, so callers must pass a line of at least 1.
        StdOut().Write((current ? "->" : "  ") + number + "  " + lines_[line - 1] + "\n");
    }

    void List(int around) {
        const int first = std::max(1, around - kListContext);
        const int last = std::min(lines_.Count(), around + kListContext);
        for (int line = first; line <= last; ++line) ShowLine(line, current_ && line == around);
    }

    void Break(const std::string& argument) {
        Output& out = StdOut();
        if (argument.empty()) {
            if (numbers_.empty()) out.Write("No breakpoints.\n");
            // The map is ordered by line, so the list follows the source and not the order in
            // which breakpoints were set.
            for (const auto& [line, number] : numbers_)
                out.Write("Breakpoint " + std::to_string(number) + " at line " + std::to_string(line) + "\n");
            return;
        }
        const std::optional<int> line = WholeNumber(argument);
        if (!line) {
            out.Write("break takes a line number.\n");
        } else if (!stepper_->SetBreakpoint(*line)) {
            out.Write("No statement starts on line " + argument + ".\n");
        } else {
            auto [at, added] = numbers_.try_emplace(*line, nextNumber_);
            if (added) ++nextNumber_;
            out.Write("Breakpoint " + std::to_string(at->second) + " at line " + argument + "\n");
        }
    }

    void Delete(const std::string& argument) {
        Output& out = StdOut();
        if (argument.empty()) {
            stepper_->ClearBreakpoints();
            numbers_.clear();
            out.Write("Deleted all breakpoints.\n");
            return;
        }
        const std::optional<int> number = WholeNumber(argument);
        // The map is keyed by line but the user gives a number, hence the search through the
        // values. Text that is not a number matches nothing and gets the same answer as an unknown
        // number.
        const auto found = std::find_if(numbers_.begin(), numbers_.end(),
                                        [&](const auto& entry) { return number && entry.second == *number; });
        if (found == numbers_.end()) {
            out.Write("No breakpoint " + argument + ".\n");
            return;
        }
        // The stepper and the message both need the line held by this entry, so erasing it comes
        // last.
        stepper_->ClearBreakpoint(found->first);
        out.Write("Deleted breakpoint " + argument + " at line " + std::to_string(found->first) + "\n");
        numbers_.erase(found);
    }

    void Vars() {
        for (const Script::TVariable* v : host_.script().Variables())
            StdOut().Write(v->Name + " : " + KindText(v->Value) + " = " + ValueText(v->Value) + "\n");
    }

    // Innermost first, as a backtrace reads.
    void Where() {
        // The chain runs from the outermost statement to the innermost, so it is walked backwards.
        // Null entries are skipped without using up a frame number.
        const std::vector<const Script::TFuncExpr*>& chain = stepper_->Where();
        int frame = 0;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!*it) continue;
            const int32_t start = Script::StatementStart(**it);
            const int line = stepper_->LineOf(start);
            StdOut().Write("#" + std::to_string(frame++) + "  " + std::to_string(line) + ":" +
                           std::to_string(stepper_->ColumnOf(start)) + "  " + (*it)->Name() + "  " +
                           (line > 0 ? Trimmed(lines_[line - 1]) : std::string()) + "\n");
        }
    }

    // The expression runs in a script of its own on the same library, with
    // copies of the constants and variables: nothing it does reaches the
    // paused script's values.
    void Print(const std::string& expression) {
        // Constants go into the probe before it compiles and variables between Compile and
        // Execute, the same place where Start sets the presets.
        Output& out = StdOut();
        if (expression.empty()) {
            out.Write("print takes an expression.\n");
            return;
        }
        Script::TScript& script = host_.script();
        Script::TScript probe;
        probe.SetFunctions(&host_.library());
        // The length of the text as typed, without the wrapping of EchoText; InEntry uses it to
        // keep error positions inside the expression.
        const int32_t length = static_cast<int32_t>(expression.size());
        const Source shown = Source::FromText("<print>", expression);
        // The code that Guarded returns is ignored, so a faulty expression leaves the session and
        // the paused script as they were.
        Guarded(shown, host_.library(), [&] {
            // The constants every script starts with are the probe's own.
            for (int i = 0; i < script.DataItemCount(); ++i)
                if (Script::TDataItem* item = script.DataItems(i); item->AsConstant() && !probe.FindDataItem(item->Name))
                    probe.SetConst(item->Name, item->Value);
            probe.SetText(EchoText(shown.text));
            try {
                probe.Compile();
            } catch (const Script::ESyntaxError& e) {
                // The wrapping puts 11 characters before the expression, so an error at position
                // 14 of the probe is moved to position 3 of what was typed.
                throw InEntry(e, length);
            }
            // A name the probe already knows as a constant is not set as a variable as well.
            for (const Script::TVariable* v : script.Variables())
                if (!probe.GetConstant(v->Name)) probe.SetVar(v->Name, v->Value);
            try {
                probe.Execute();
            } catch (const Script::ERuntimeError& e) {
                throw InEntry(e, length);
            }
            const Script::TVariable* result = probe.ResultVariable();
            out.Write((result ? ValueText(result->Value) : std::string("(no value)")) + "\n");
            return kExitOk;
        });
    }

    // Only a reference: the options must outlive the session.
    const Options& options_;
    const Source source_;
    Host host_;
    std::unique_ptr<LineReader> reader_;
    fw::TStrings lines_;
    // Empty until Run has compiled the script. RunCommand uses it without a test, so no command
    // may be carried out before then.
    std::optional<Script::TStepper> stepper_;
    std::map<int, int> numbers_;  // line -> the breakpoint's number
    int nextNumber_ = 1;
    // Stays true during a pause, which keeps run, step and next from starting a second run inside
    // the first.
    bool running_ = false;
    bool quitting_ = false;
    const Script::TFuncExpr* current_ = nullptr;  // where the run is paused
    std::string repeatable_;  // the command an empty line repeats
};

}  // namespace

// The session is a temporary that lives until Run returns, so the reference to options stays valid
// throughout.
int Debug(const Options& options, Source source) { return Session(options, std::move(source)).Run(); }

}  // namespace tscript
