#pragma once
// Standard input and output for tscript: buffered, safe against the
// interrupting signals (SIGINT, SIGALRM) that stop a running script.

#include <atomic>
#include <csignal>
#include <string>
#include <string_view>

namespace Script {
class TScript;
}

namespace tscript {

// Set by the signal handlers; the line reader and the reports test them.
extern volatile std::sig_atomic_t gInterrupted;  // Ctrl-C
extern volatile std::sig_atomic_t gTimedOut;     // --timeout elapsed
// The script that Ctrl-C and the timer stop (its Terminate), or null.
extern std::atomic<Script::TScript*> gStopTarget;
// When set, Ctrl-C only raises gInterrupted: the debugger pauses the script
// at its next statement instead of stopping it.
extern std::atomic<bool> gInterruptPauses;

// Installs the handlers for SIGINT and SIGALRM (without SA_RESTART, so that
// a blocking read returns) and ignores SIGPIPE, so that a closed output is a
// failed write. A second Ctrl-C before the first one was handled ends the
// process at once with status 130.
void InstallSignalHandlers();
// Arms the one-shot timer; seconds <= 0 disarms it.
void ArmTimer(double seconds);
void DisarmTimer();

// A buffered writer on a file descriptor.
class Output {
public:
    explicit Output(int fd);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(std::string_view text);
    void Flush();
    // True when nothing was written yet or the last character was a line feed.
    bool AtLineStart() const noexcept { return atLineStart_; }
    // Forgets where the last line ended (a new REPL entry starts afresh).
    void ResetLineStart() noexcept { atLineStart_ = true; }
    bool Interactive() const noexcept { return interactive_; }
    // True once a write failed (a full device, a closed pipe): what was
    // written after that is lost.
    bool Failed() const noexcept { return failed_; }

private:
    int fd_;
    bool interactive_;
    bool atLineStart_ = true;
    bool failed_ = false;
    std::string buffer_;
};

// A line reader on a file descriptor, shared by READLN and the REPL so that
// neither loses what the other has buffered.
class Input {
public:
    enum class Status { Line, End, Interrupted };

    explicit Input(int fd) : fd_(fd) {}
    // Reads one line without its line break (LF, or CR LF). Interrupted when
    // a signal arrived before a whole line was read; the partial line stays
    // buffered.
    Status ReadLine(std::string& line);
    bool Interactive() const;

private:
    int fd_;
    std::string buffer_;
    bool end_ = false;
};

Output& StdOut();
Output& StdErr();
Input& StdIn();

}  // namespace tscript
