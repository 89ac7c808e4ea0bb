// The REPL as a person at a terminal uses it, through a pseudo-terminal:
// keys go in as a terminal sends them, the screen's bytes come back.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "RunTool.h"

namespace {

using tooltest::TempDir;

constexpr char kUp[] = "\x1b[A";
constexpr char kLeft[] = "\x1b[D";

// tscript repl on the child side of a pseudo-terminal, with home in a
// scratch folder so that the history file is the test's own.
class Terminal {
public:
    explicit Terminal(const std::string& home) {
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("TERM", "xterm", 1);
            const std::string program = tooltest::TscriptPath();
            execl(program.c_str(), program.c_str(), "repl", static_cast<char*>(nullptr));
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
    // Ctrl-D, and the exit code (-1 when the REPL did not end within 30 s).
    int End() {
        Type("\x04");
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

TEST(ReplTerminal, ContinuesUnfinishedEntriesAndEchoesExpressions) {
    TempDir home;
    Terminal t(home.path().string());
    if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type("FOR I := 1 TO 3 DO\r");
    ASSERT_TRUE(t.WaitFor(">> ")) << t.Screen();
    t.Type("WRITE(I)\r");
    ASSERT_TRUE(t.WaitFor("123\r\n> ")) << t.Screen();
    t.Type("6 * 7\r");
    ASSERT_TRUE(t.WaitFor("42\r\n> ")) << t.Screen();
    // Ctrl-C stops a running entry, and the REPL reads on. The key goes in
    // once the loop runs, as a person's would.
    t.Type("WHILE 1 = 1 DO X := 1\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Script stopped by the user (Ctrl-C)")) << t.Screen();
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type("X + 1\r");
    ASSERT_TRUE(t.WaitFor("2\r\n> ")) << t.Screen();
    EXPECT_EQ(t.End(), 0) << t.Screen();
}

#ifdef TSCRIPT_HAVE_LIBEDIT
TEST(ReplTerminal, ArrowKeysEditAndRecallAndHistoryIsKept) {
    TempDir home;
    {
        Terminal t(home.path().string());
        if (!t.Started()) GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
        // The cursor moves left over ")", so "2" goes in before it.
        t.Type(std::string("WRITELN(1)") + kLeft + "2\r");
        ASSERT_TRUE(t.WaitFor("\r\n12\r\n> ")) << t.Screen();
        t.Type("X := 6\r");
        t.Type("X * 7\r");
        ASSERT_TRUE(t.WaitFor("\r\n42\r\n> ")) << t.Screen();
        // Up recalls the last entry.
        t.Type(std::string(kUp) + "\r");
        ASSERT_TRUE(t.WaitFor("\r\n42\r\n> ")) << t.Screen();
        // Ctrl-R finds an earlier one by what it contains.
        t.Type("\x12" "WRITELN(1");
        t.Type("\r");
        ASSERT_TRUE(t.WaitFor("\r\n12\r\n> ")) << t.Screen();
        // Ctrl-C drops the line being typed.
        t.Type("BEGIN\r");
        ASSERT_TRUE(t.WaitFor(">> ")) << t.Screen();
        t.Type("\x03");
        t.Type("X\r");
        ASSERT_TRUE(t.WaitFor("\r\n6\r\n> ")) << t.Screen();
        t.Type("WRITELN(LENGTH('history'))\r");
        ASSERT_TRUE(t.WaitFor("\r\n7\r\n> ")) << t.Screen();
        EXPECT_EQ(t.End(), 0) << t.Screen();
    }
    // A new session recalls the entries of the last one.
    EXPECT_NE(tooltest::ReadFile(home / ".tscript_history").find("X\\040*\\0407"), std::string::npos);
    Terminal t(home.path().string());
    ASSERT_TRUE(t.WaitFor("> ")) << t.Screen();
    t.Type(std::string(kUp) + "\r");
    ASSERT_TRUE(t.WaitFor("\r\n7\r\n> ")) << t.Screen();
    EXPECT_EQ(t.End(), 0) << t.Screen();
}
#endif

}  // namespace
