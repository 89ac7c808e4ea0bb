/*
 * Turns signals into flags and a stop request, and does buffered reading and writing on raw file
 * descriptors. OnSignal sets gInterrupted or gTimedOut and then, unless an interrupt is only meant
 * to pause, terminates the script in gStopTarget. Input::ReadLine looks at the same flags when a
 * read is cut short and leaves clearing them to its caller. A normal exit flushes what StdOut and
 * StdErr still hold, through the destructor of Output.
 */
#include "Console.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "Script/Script.h"

namespace tscript {

volatile std::sig_atomic_t gInterrupted = 0;
volatile std::sig_atomic_t gTimedOut = 0;
std::atomic<Script::TScript*> gStopTarget{nullptr};
std::atomic<bool> gInterruptPauses{false};
static_assert(std::atomic<Script::TScript*>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

namespace {

extern "C" void OnSignal(int signal) {
    if (signal == SIGINT) {
        // The flag is still set, so the first Ctrl-C has not been dealt with. _exit skips the
        // destructors of static objects, so text still buffered in an Output is lost.
        if (gInterrupted) _exit(130);
        gInterrupted = 1;
        if (gInterruptPauses.load(std::memory_order_relaxed)) return;
    } else if (signal == SIGALRM) {
        gTimedOut = 1;
    }
    // Terminate is two lock-free stores: safe here. It stops compiling as
    // well as running, at the next node or call.
    if (Script::TScript* script = gStopTarget.load(std::memory_order_relaxed)) script->Terminate();
}

void Install(int signal) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR
    sigaction(signal, &action, nullptr);
}

void SetTimer(double seconds) {
    itimerval timer{};
    if (seconds > 0) {
        double whole = std::floor(seconds);
        timer.it_value.tv_sec = static_cast<time_t>(whole);
        timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
        // A positive time below one microsecond, such as 0.0000004, truncates to zero in both
        // fields, which setitimer would take as a request to disarm.
        if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    }
    setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    Install(SIGINT);
    Install(SIGALRM);
    std::signal(SIGPIPE, SIG_IGN);
}

void ArmTimer(double seconds) {
    gTimedOut = 0;
    SetTimer(seconds);
}

void DisarmTimer() { SetTimer(0); }

Output::Output(int fd) : fd_(fd), interactive_(isatty(fd) == 1) {}

Output::~Output() { Flush(); }

void Output::Write(std::string_view text) {
    if (text.empty() || failed_) return;
    buffer_.append(text);
    atLineStart_ = text.back() == '\n';
    // A terminal sees each piece at once; a file or pipe gets its text when 65536 bytes have
    // gathered or at an explicit Flush.
    if (interactive_ || buffer_.size() >= 1 << 16) Flush();
}

void Output::Flush() {
    size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed_ = true;  // a closed pipe (EPIPE) or a full device: the rest is dropped
        }
    }
    buffer_.clear();
}

Input::Status Input::ReadLine(std::string& line) {
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            // With "ab\r\ncd" buffered, the line becomes "ab" and "cd" stays for the next call.
            line.assign(buffer_, 0, nl);
            buffer_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Status::Line;
        }
        if (end_) {
            // Text after the last line break still counts as a line; End comes with the next call,
            // when the buffer is empty.
            if (buffer_.empty()) return Status::End;
            line.swap(buffer_);
            buffer_.clear();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Status::Line;
        }
        char chunk[4096];
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            end_ = true;
        } else if (errno == EINTR) {
            // A signal that set neither flag does not end the wait: the read is tried again.
            if (gInterrupted || gTimedOut) return Status::Interrupted;
        } else {
            end_ = true;  // an unreadable input counts as its end
        }
    }
}

bool Input::Interactive() const { return isatty(fd_) == 1; }

Output& StdOut() {
    static Output out(1);
    return out;
}

Output& StdErr() {
    static Output err(2);
    return err;
}

Input& StdIn() {
    static Input in(0);
    return in;
}

}  // namespace tscript
