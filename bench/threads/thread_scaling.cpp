// Runs per second of a CPU-bound script with 1, 2, ... threads, each with
// its own library (TFuncs with a bound host function) and its own TScript
// that compiles and executes the script over and over. Scripts share no
// data, so any loss of throughput as threads are added is the library's
// own shared state (or the machine's).
//
//   bench_thread_scaling [--seconds S] [--rounds R] THREADS...
//
// Prints one line per thread count: threads, runs/s, speed-up over one
// thread, efficiency (speed-up per thread). Each figure is the median of R
// rounds; the rounds visit the thread counts in turn, so a machine whose
// speed drifts slows every count alike.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Script/Script.h"

namespace {

// Arithmetic, string building and the string functions, a host call per
// pass: what a busy host's scripts do.
const char* const kScript =
    "N := 0; S := '';\n"
    "FOR I := 1 TO 2000 DO\n"
    "BEGIN\n"
    "  N := (N + I * 7) MOD 100003 + Twice(I MOD 5);\n"
    "  S := COPY(S + IntToStr(I), 1, 24);\n"
    "  IF POS('99', S) > 0 THEN N := N + LENGTH(S);\n"
    "  T := FORMAT('%d:%s', N, COPY(S, 3, 4))\n"
    "END;\n"
    "RESULT := N + LENGTH(T)";

struct TWorker {
    Script::TFuncs funcs;
    Script::TBinding twice = Script::Bind(funcs, "Twice", [](int x) { return 2 * x; });
    Script::TScript script{funcs, kScript};
    long long runs = 0;
    long long checksum = 0;

    void RunOnce() {
        script.Compile();
        script.Execute();
        checksum += script.GetVar<int>("RESULT");
        ++runs;
    }
};

// Runs per second of n threads over the given time.
double Throughput(int n, std::chrono::duration<double> time, long long& checksum) {
    std::vector<TWorker> workers(static_cast<size_t>(n));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            TWorker& w = workers[static_cast<size_t>(t)];
            w.RunOnce();  // the first run fills what stays, outside the timing
            w.runs = 0;
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            while (!stop.load(std::memory_order_relaxed)) w.RunOnce();
        });
    }
    while (ready.load() < n) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    std::this_thread::sleep_for(time);
    stop.store(true);
    for (auto& thread : threads) thread.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    long long runs = 0;
    for (const TWorker& w : workers) {
        runs += w.runs;
        checksum += w.checksum;
    }
    return static_cast<double>(runs) / elapsed.count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_thread_scaling [--seconds S] [--rounds R] THREADS...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    int rounds = 3;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (const int n = std::atoi(arg.c_str()); n > 0) {
            counts.push_back(n);
        } else {
            return Usage();
        }
    }
    if (counts.empty() || seconds <= 0 || rounds <= 0) return Usage();
    if (std::find(counts.begin(), counts.end(), 1) == counts.end()) counts.insert(counts.begin(), 1);

    std::vector<std::vector<double>> rates(counts.size());
    long long checksum = 0;
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < counts.size(); ++i)
            rates[i].push_back(Throughput(counts[i], std::chrono::duration<double>(seconds), checksum));

    const size_t one = static_cast<size_t>(std::find(counts.begin(), counts.end(), 1) - counts.begin());
    const double base = Median(rates[one]);
    std::printf("%8s %12s %9s %11s\n", "threads", "runs/s", "speed-up", "efficiency");
    for (size_t i = 0; i < counts.size(); ++i) {
        const double rate = Median(rates[i]);
        std::printf("%8d %12.0f %8.2fx %10.0f%%\n", counts[i], rate, rate / base, 100 * rate / base / counts[i]);
    }
    std::fprintf(stderr, "(checksum %lld)\n", checksum);
    return 0;
}
