/*
 * Turns the words of the command line into one Options value, or stops with EUsage at the first
 * thing it cannot accept. ParseArguments walks the words once from left to right: an option that
 * takes a value goes through ApplyValueOption to the parser for its kind, a bare switch goes to
 * ApplyFlag, and other words are collected. ApplyPositional sorts the collected words into command
 * and file after the walk, so options may stand before or after them. The checks on combinations
 * come last, because they need the final command and all options.
 */
#include "Options.h"

#include <charconv>
#include <cmath>

#include "Report.h"

namespace tscript {

// The defaults and value forms named here are plain text, not derived from Options or the parsers
// below, so a change to either has to be repeated here by hand.
const char kUsage[] =
    "Usage: tscript [run] [OPTIONS] FILE     compile and execute a script\n"
    "       tscript run [OPTIONS] -e TEXT    execute TEXT\n"
    "       tscript check FILE | -e TEXT     compile only, and warn of variables\n"
    "                                        read but never assigned\n"
    "       tscript tree FILE | -e TEXT      print the compiled tree\n"
    "       tscript code FILE | -e TEXT      print the flat code of its loops\n"
    "       tscript repl [OPTIONS]           interactive loop (:help there)\n"
    "       tscript debug [OPTIONS] FILE     run under the debugger (help there)\n"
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
    "  --profile              run: then print the hottest lines and the source\n"
    "                         with the times each line's statements ran\n"
    "  --coverage[=FILE]      run: then print the source with the counts alone,\n"
    "                         or write it to FILE\n"
    "  --list-functions       list the functions scripts can call, with their\n"
    "                         declarations\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"
    "\n"
    "Scripts may call WRITE(...), WRITELN(...) and READLN besides the built-ins.\n"
    "Exit status: 0 success, 1 script error, 2 usage or I/O error, 3 other error.\n";

namespace {

// An Integer (decimal, 32 bits), a Float (decimal with '.' and/or exponent),
// True/False in any case, or else the text as a String.
fw::Variant ParseValue(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // The sign is stepped over by hand because from_chars takes no leading '+'. Requiring a digit
    // right after it keeps words such as "inf", "nan" and ".5" as Strings.
    const char* digits = (first != last && (*first == '-' || *first == '+')) ? first + 1 : first;
    if (digits != last && *digits >= '0' && *digits <= '9') {
        int64_t wide = 0;
        // Read in 64 bits, so that the range test can be made after the sign is applied:
        // "-2147483648" still fits an Integer, while "2147483648" goes on to become a Float.
        auto ri = std::from_chars(digits, last, wide);
        if (ri.ec == std::errc() && ri.ptr == last) {
            if (*first == '-') wide = -wide;
            if (wide >= INT32_MIN && wide <= INT32_MAX) return fw::VarFromInt(static_cast<int32_t>(wide));
        }
        // Reached by "1.5" and "2e3", where the integer parse stops early, and by whole numbers
        // too large for an Integer.
        double d = 0;
        auto rd = std::from_chars(digits, last, d, std::chars_format::general);
        if (rd.ec == std::errc() && rd.ptr == last && std::isfinite(d)) return fw::VarFromReal(*first == '-' ? -d : d);
    }
    std::string upper = fw::UpperCase(text);
    if (upper == "TRUE") return fw::VarFromBool(true);
    if (upper == "FALSE") return fw::VarFromBool(false);
    // Text that is a number only in part, such as "12abc", or beyond the range of a double, such
    // as "1e999", ends up here unchanged.
    return fw::VarFromLStr(text);
}

Preset ParsePreset(const std::string& arg) {
    // Splits at the first '=', so the value may hold more of them: "a=b=c" sets A to "b=c". An
    // empty value gives an empty String.
    size_t eq = arg.find('=');
    if (eq == std::string::npos) throw EUsage("--set " + arg + ": expected NAME=VALUE");
    std::string name = arg.substr(0, eq);
    // Tested before IsName so that a reserved word gets the more exact message.
    if (Script::IsKeyword(name)) throw EUsage("--set " + arg + ": \"" + name + "\" is a keyword");
    if (!Script::IsName(name)) throw EUsage("--set " + arg + ": \"" + name + "\" is not a valid variable name");
    return Preset{fw::UpperCase(name), ParseValue(arg.substr(eq + 1))};
}

// A byte count: decimal digits with an optional K, M or G (powers of 1024).
uint64_t ParseSize(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    uint64_t unit = 1;
    // Exactly one character is left after the digits, so "64K" gives 64 * 1024 = 65536, while
    // "64KB" falls to the next branch and is refused.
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
    // A unit of 0 marks a bad suffix and must be tested before the division. The division finds
    // overflow without causing it: with G the largest value accepted is 17179869183, as one more
    // would make 2^64.
    if (r.ec != std::errc() || unit == 0 || value > UINT64_MAX / unit)
        throw EUsage(option + " " + text + ": expected a number of bytes, optionally with K, M or G");
    return value * unit;
}

uint64_t ParseCount(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    // The whole text must be digits: an empty text, a minus sign or a trailing letter is refused.
    // 0 passes and means no limit.
    if (r.ec != std::errc() || r.ptr != last) throw EUsage(option + " " + text + ": expected a whole number");
    return value;
}

double ParseTimeout(const std::string& text) {
    double seconds = 0;
    const char* last = text.data() + text.size();
    // The fixed format takes no exponent, so "1e3" stops at the 'e' and is refused.
    auto r = std::from_chars(text.data(), last, seconds, std::chars_format::fixed);
    // Written as !(seconds > 0) so that a NaN, which from_chars can read, fails too; infinity
    // fails the upper bound.
    if (r.ec != std::errc() || r.ptr != last || !(seconds > 0) || seconds > 1e7)
        throw EUsage("--timeout " + text + ": expected a number of seconds greater than 0");
    return seconds;
}

bool TakesValue(const std::string& option) {
    // Keep this list in step with the branches of ApplyValueOption: a name found only here would
    // have its value consumed and ignored without an error.
    for (const char* name : {"-e", "--eval", "--set", "--timeout", "--max-memory", "--max-steps"})
        if (option == name) return true;
    return false;
}

void ApplyValueOption(Options& options, const std::string& option, const std::string& value) {
    if (option == "-e" || option == "--eval") {
        // Only the script text refuses repetition. Presets add up in the order given, and for the
        // other options the last value wins.
        if (options.eval) throw EUsage("option " + option + " given twice");
        options.eval = value;
    } else if (option == "--set") {
        options.presets.push_back(ParsePreset(value));
    } else if (option == "--timeout") {
        options.timeoutText = value;
        options.timeout = ParseTimeout(value);
    } else if (option == "--max-memory") {
        options.maxMemory = ParseSize(option, value);
    } else if (option == "--max-steps") {
        options.maxSteps = ParseCount(option, value);
    }
}

void ApplyFlag(Options& options, const std::string& option) {
    // Names are compared whole, so "--help=x" and "-e=TEXT" end as unknown options.
    if (option == "-h" || option == "--help") options.help = true;
    else if (option == "--version") options.version = true;
    else if (option == "--list-functions") options.listFunctions = true;
    else if (option == "--profile") options.profile = true;
    else if (option == "--coverage") options.coverage = true;
    else throw EUsage("unknown option " + option);
}

// The first word may name the command; a file may follow.
void ApplyPositional(Options& options, const std::vector<std::string>& positional) {
    size_t next = 0;
    if (!positional.empty()) {
        struct Named {
            const char* name;
            Command command;
        };
        for (Named c : {Named{"run", Command::Run}, Named{"check", Command::Check}, Named{"tree", Command::Tree},
                        Named{"code", Command::Code}, Named{"repl", Command::Repl},
                        Named{"debug", Command::Debug}}) {
            // Only the first word is compared, so a script file named "check" can be given as "run
            // check".
            if (positional[0] == c.name) {
                options.command = c.command;
                options.commandGiven = true;
                next = 1;
            }
        }
    }
    if (next < positional.size()) options.file = positional[next++];
    if (next < positional.size()) throw EUsage("unexpected argument " + positional[next]);
}

}  // namespace

Options ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        // A lone "-" counts as a file name, and so does every word after "--", even one that
        // starts with a dash.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (TakesValue(arg)) {
            if (i + 1 >= argc) throw EUsage("option " + arg + " needs a value");
            // The next word is taken whatever it looks like: "-e --version" makes "--version" the
            // script text.
            ApplyValueOption(options, arg, argv[++i]);
        } else if (arg.rfind("--", 0) == 0 && eq != std::string::npos && TakesValue(arg.substr(0, eq))) {
            // The "=" form is for long options only, cut at the first '=': "--set=X=1" passes on
            // "X=1".
            ApplyValueOption(options, arg.substr(0, eq), arg.substr(eq + 1));
        } else if (arg.rfind("--coverage=", 0) == 0) {
            // Its file only after "=": a word after a bare --coverage is the script.
            if (eq + 1 == arg.size()) throw EUsage("option --coverage= needs a file name");
            options.coverage = true;
            options.coverageFile = arg.substr(eq + 1);
        } else {
            ApplyFlag(options, arg);
        }
    }
    ApplyPositional(options, positional);
    if (options.command == Command::Repl && (options.file || options.eval))
        throw EUsage("repl takes no file and no -e");
    if (options.file && options.eval) throw EUsage("give either a FILE or -e TEXT, not both");
    // An absent file compares unequal to "-", so debug with -e passes this test.
    if (options.command == Command::Debug && options.file == "-")
        throw EUsage("debug reads its commands from standard input; give the script as a FILE or -e TEXT");
    if ((options.profile || options.coverage) && options.command != Command::Run)
        throw EUsage(std::string(options.profile ? "--profile" : "--coverage") + " goes with run only");
    // Without a command word, having neither file nor text is accepted, and the caller sees
    // commandGiven still false.
    if (options.commandGiven && options.command != Command::Repl && !options.file && !options.eval)
        throw EUsage("missing FILE or -e TEXT");
    return options;
}

}  // namespace tscript
