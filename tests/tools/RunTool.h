#pragma once
// Runs a program as a subprocess with a given standard input and collects
// its exit code, standard output and standard error.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tooltest {

struct RunResult {
    int exitCode = -1;  // -1: killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A scratch directory removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tscript-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs program with args; `whileRunning` is called with the child's pid
// right after it started (to send it a signal, say). With holdInputOpen the
// standard input is a pipe that stays open and empty. A child still running
// after a minute is killed.
inline RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& input = {},
                     const std::function<void(pid_t)>& whileRunning = {},
                     bool holdInputOpen = false) {
    const auto limit = std::chrono::seconds(60);
    TempDir dir;
    // A held input is a pipe that never ends while the child runs.
    int holder = -1;
    if (holdInputOpen) {
        mkfifo((dir / "in").c_str(), 0600);
        holder = open((dir / "in").c_str(), O_RDWR);
    } else {
        WriteFile(dir / "in", input);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult result;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (holder >= 0) close(holder);
        result.err = "spawn failed";
        return result;
    }
    if (whileRunning) whileRunning(pid);
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (holder >= 0) close(holder);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = ReadFile(dir / "out");
    result.err = ReadFile(dir / "err");
    return result;
}

// Waits (up to 30 s) until the process has a handler installed for signal,
// as /proc/PID/status shows in its mask of caught signals.
inline void WaitUntilCatching(pid_t pid, int signal) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ULL << (signal - 1))) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::string TscriptPath() { return std::string(SCRIPT_BINARY_DIR) + "/tools/tscript/tscript"; }

inline RunResult Tscript(const std::vector<std::string>& args, const std::string& input = {},
                         const std::function<void(pid_t)>& whileRunning = {}, bool holdInputOpen = false) {
    return Run(TscriptPath(), args, input, whileRunning, holdInputOpen);
}

}  // namespace tooltest
