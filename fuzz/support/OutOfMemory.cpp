#include "OutOfMemory.h"

#include <exception>
#include <new>
#include <typeinfo>

#include "Bounds.h"
#include "HostLibrary.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/Variant.h"

namespace fuzz {

namespace {

// NOW differs from one run to the next: of such a text only whether it
// failed, and how, is compared.
bool Varies(const std::string& text) { return fw::UpperCase(text).find("NOW") != std::string::npos; }

// An array's elements to a bounded depth: a script can nest arrays deeper
// than this thread's stack could follow.
std::string ValueText(const fw::Variant& value, int depth = 0) {
    try {
        if (value.IsEmpty()) return "<empty>";
        if (value.IsArray()) {
            if (depth >= 32) return "[...]";
            std::string text = "[";
            for (int i = 0; i <= fw::VarArrayHighBound(value, 1); ++i)
                text += (i ? ", " : "") + ValueText(fw::VarArrayGet(value, i), depth + 1);
            return text + "]";
        }
        return fw::VarToStr(value);
    } catch (const fw::Exception& e) {
        return "<" + e.Message() + ">";
    }
}

struct TAttempt {
    std::string outcome;
    bool failed = false;
    bool executing = false;
};

// The bounds a harness run has. A run must end the same way each time,
// and the step and memory limits make it; the clock is there only for the
// work no step counts (failing indexes nested under a pump, evaluated by
// the query and again by the access, double with every level), and a run
// it stops is compared with nothing.
void Bound(Script::TScript& script) {
    InstallHooks();
    script.SetMaxSteps(kMaxSteps);
    script.SetMaxMemory(kMaxMemory);
    script.SetTimeLimit(kTimeLimit);
    SetPumpBounds(false, false, false);
}

// Compiles and executes with whatever arming the caller made, disarms, and
// says how it ended: every variable with its value, or what was raised.
TAttempt Attempt(Script::TScript& script, bool vary) {
    TAttempt a;
    try {
        script.Compile();
        a.executing = true;
        script.Execute();
        oom::Disarm();
        if (vary) return a;
        for (Script::TVariable* variable : script.Variables())
            a.outcome += variable->Name + "=" + ValueText(variable->Value) + "; ";
        return a;
    } catch (const Script::EScriptError& e) {
        oom::Disarm();
        a.outcome = "EScriptError: " + e.Message();
    } catch (const fw::Exception& e) {
        oom::Disarm();
        a.outcome = std::string("Exception ") + typeid(e).name() + ": " + e.Message();
    } catch (const std::bad_alloc&) {
        oom::Disarm();
        a.outcome = "bad_alloc";
    } catch (const std::exception& e) {
        oom::Disarm();
        a.outcome = std::string("foreign exception ") + typeid(e).name() + ": " + e.what();
    } catch (...) {
        oom::Disarm();
        a.outcome = "non-standard exception";
    }
    a.failed = true;
    return a;
}

bool TimedOut(const TAttempt& a) {
    return a.outcome.find(Script::FmtLoadStr(Script::rteTimeLimit, {std::to_string(kTimeLimit.count())})) !=
           std::string::npos;
}

bool IsDocumented(const TAttempt& a) {
    if (a.outcome == "bad_alloc") return !a.executing;
    return a.outcome.starts_with("EScriptError: Runtimeerror: Out of memory [Position ");
}

// A script on the harnesses' library, set up before any arming.
class TRun {
public:
    explicit TRun(const TOomScript& s) : library_(HostLibrary()) {
        script_.SetFunctions(&library_.Funcs());
        script_.SetText(s.text);
        if (s.packed) script_.SetTreeBudget(0);
        Bound(script_);
        library_.SetScript(&script_);
    }
    ~TRun() { library_.SetScript(nullptr); }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    // HDETACH may have taken a function off the library: each run starts
    // with all of it.
    void Reset() {
        library_.Restore();
        library_.SetScript(&script_);
    }
    Script::TScript& Script() { return script_; }

private:
    THostLibrary& library_;
    Script::TScript script_;
};

}  // namespace

TCleanRun CleanRun(const TOomScript& s) {
    const bool vary = Varies(s.text);
    {
        // What the process keeps (the library's tables, the message texts)
        // fills on a first run, so that the counted one sees only the
        // script's own allocations.
        TRun warm(s);
        if (TimedOut(Attempt(warm.Script(), vary))) return TCleanRun{};
    }
    TRun run(s);
    oom::Arm(UINT64_MAX, oom::TMode::Transient);
    TAttempt a = Attempt(run.Script(), vary);
    TCleanRun clean{a.outcome, oom::Count()};
    oom::Disarm();
    if (TimedOut(a)) clean.allocations = 0;  // no point of it can be compared
    return clean;
}

std::string CheckFailingAt(const TOomScript& s, const TCleanRun& clean, uint64_t n, oom::TMode mode) {
    const bool vary = Varies(s.text);
    const std::string where = std::string(mode == oom::TMode::Transient ? "transient" : "persistent") +
                              " failure of allocation " + std::to_string(n) + " of " +
                              std::to_string(clean.allocations) + (s.packed ? ", packed" : "");
    // A fresh component: a failure while one grows for the first time is the
    // one to find.
    TRun run(s);
    oom::Arm(n, mode);
    const TAttempt failing = Attempt(run.Script(), vary);
    oom::Disarm();
    if (TimedOut(failing)) return std::string();
    if (failing.outcome != clean.outcome && !IsDocumented(failing))
        return where + " ended " + (failing.executing ? "executing" : "compiling") + " with \"" + failing.outcome +
               "\"; the clean outcome is \"" + clean.outcome + "\"";
    run.Reset();
    const TAttempt again = Attempt(run.Script(), vary);
    if (again.outcome != clean.outcome && !TimedOut(again))
        return "after a " + where + " (\"" + failing.outcome + "\"), the same component gave \"" + again.outcome +
               "\"; the clean outcome is \"" + clean.outcome + "\"";
    return std::string();
}

}  // namespace fuzz
