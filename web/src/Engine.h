#pragma once
// The playground's host: one library holding the built-ins plus WRITE,
// WRITELN and READLN, and one script, as tscript has them. Every operation
// answers a JSON text (see Json.h for how texts are written); what a script
// writes goes to a sink while it runs. Plain C++: the WebAssembly bindings
// are a thin layer over it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Script/Script.h"
#include "Script/framework/Memo.h"

namespace playground {

class JsonWriter;

struct Sinks {
    // Text written by WRITE and WRITELN, in chunks as they are flushed.
    std::function<void(std::string_view)> output;
    // A text the library shows in a message box.
    std::function<void(std::string_view)> message;
};

// A plain run; one recorded for the debugger (a Trace); one profiled
// (Script::TProfile).
enum class RunMode { Plain, Debug, Profile };

class Engine {
public:
    // How many calls a run may make before it is stopped, unless told otherwise.
    static constexpr int64_t kDefaultMaxSteps = 50'000'000;

    explicit Engine(Sinks sinks);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Compiles text: {"ok":true,"warnings":[WARNING],"tree":TREE} or
    // {"ok":false,"error":ERROR}.
    std::string Check(std::string_view text);
    // Compiles and executes text. READLN reads the lines of input one by
    // one, then empty texts; after maxSteps completed calls (0: no limit)
    // the run stops with a run-time error at the call it reached (the
    // library's step limit), and once it has written kMaxOutput it is
    // terminated.
    // {"ok":BOOL,"error":ERROR?,"result":RESULT|null,
    //  "variables":[{"name","type","text"}],"warnings":[WARNING]?,"tree":TREE?,
    //  "trace":TRACE?,"profile":PROFILE?}
    // A Debug run adds the trace (Trace::WriteJson), a Profile run
    // {"runTimeUs","lines":[[line,count]],"statements":[[row,position,count,timeUs]]}:
    // the tree's row of each statement (-1 where it shows none), the counts
    // of the lines where statements ran, as tscript's coverage counts them.
    std::string Run(std::string_view text, std::string_view input, int64_t maxSteps,
                    RunMode mode = RunMode::Plain);
    // The tree of the script last compiled: TREE, or {"error":ERROR}.
    std::string Tree();
    // Where a position of text lies: {"line":L,"col":C}, 1-based, from
    // LineOfPos and ColOfPos; 0 for both when it has no place.
    std::string Locate(std::string_view text, int position) const;

    // ERROR: {"kind":"syntax"|"runtime"|"other","message","position","line","col",
    //         "hints":[TEXT]}, the hints from Script::HintsFor
    // WARNING: {"message","position","line","col"}: a variable read but never
    //         assigned (Script::TUnassignedReads)
    // TREE:  {"total":N,"nodes":[{"level","kind","text","position"}]} in
    //        depth-first order; the text as tscript tree writes it.

private:
    struct Place {
        int line = 0;
        int col = 0;
    };

    void Write(std::string_view text);
    void FlushOutput();
    void Load(std::string_view text);
    static Place PlaceOf(const fw::TMemo& memo, int position);
    void PlaceJson(JsonWriter& json, const std::string& message, int position) const;
    std::string ErrorJson(const char* kind, const std::string& message, int position,
                          const std::vector<std::string>& hints = {}) const;
    void WarningsJson(JsonWriter& json, const Script::TUnassignedReads& reads) const;
    template <typename F>
    std::string Attempt(F&& body);
    std::string TreeJson();

    Sinks sinks_;
    Script::TFuncs funcs_;
    Script::TFunc write_;
    Script::TFunc writeln_;
    Script::TFunc readln_;
    Script::TScript script_;
    fw::TMemo memo_;  // the text last given, as a memo holds it

    fw::TStrings input_;
    int nextInput_ = 0;
    std::string pending_;  // output not yet flushed
    int64_t written_ = 0;  // output bytes of this run
    bool dropping_ = false;  // the run reached kMaxOutput
    std::chrono::steady_clock::time_point lastFlush_;
};

}  // namespace playground
