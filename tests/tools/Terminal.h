#pragma once
// tscript as a person at a terminal uses it, through a pseudo-terminal:
// keys go in as a terminal sends them, the screen's bytes come back.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "RunTool.h"

namespace tooltest {

// tscript with args on the child side of a pseudo-terminal, with home in
// a scratch folder so that the history file is the test's own.
class Terminal {
public:
    Terminal(const std::string& home, const std::vector<std::string>& args) {
        const std::string program = TscriptPath();
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("TERM", "xterm", 1);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    bool Started() const { return pid_ > 0; }

    void Type(const std::string& keys) {
        ssize_t n = write(fd_, keys.data(), keys.size());
        (void)n;
    }
    // Reads the screen until text shows after what earlier waits consumed;
    // false after 30 s (the sanitizers make a start slow).
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const size_t found = screen_.find(text, consumed_);
            if (found != std::string::npos) {
                consumed_ = found + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!Drain()) return false;
        }
    }
    // Ctrl-D, and the exit code (-1 when tscript did not end within 30 s).
    int End() { return EndAfter("\x04"); }
    // The exit code after keys that end tscript (-1 when it did not end
    // within 30 s).
    int EndAfter(const std::string& keys) {
        Type(keys);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            Drain();
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Screen() const { return screen_; }

private:
    // Adds what the screen shows within 50 ms; false once the other side
    // has closed.
    bool Drain() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string screen_;
    size_t consumed_ = 0;
};

}  // namespace tooltest
