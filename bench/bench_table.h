// The benchmark's table: one row per case with the median times of this
// system and of its peer, their ratio and the median minor page faults of
// each (what a case costs the kernel on a machine with slow faults).
#ifndef VEMO_BENCH_BENCH_TABLE_H
#define VEMO_BENCH_BENCH_TABLE_H

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sandbox.h"

namespace bench {

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void PrintHeader()
{
    printf("%-40s %12s %12s %8s %10s %10s\n", "case (median of repeats)", "ours ms", "peer ms", "ratio", "ours flt",
           "peer flt");
    fflush(stdout);
}

// Times in seconds.
inline void PrintRow(const std::string &name, double ours, double peer, double oursFaults, double peerFaults)
{
    printf("%-40s %12.3f %12.3f %8.2f %10.0f %10.0f\n", name.c_str(), ours * 1e3, peer * 1e3,
           peer > 0 ? ours / peer : 0.0, oursFaults, peerFaults);
    fflush(stdout);
}

// A row whose last columns are peak memory (KiB, resident) instead of
// faults.
inline void PrintRowPeak(const std::string &name, double ours, double peer, double oursKiB, double peerKiB)
{
    printf("%-40s %12.3f %12.3f %8.2f %8.0fK %8.0fK\n", name.c_str(), ours * 1e3, peer * 1e3,
           peer > 0 ? ours / peer : 0.0, oursKiB, peerKiB);
    fflush(stdout);
}

// What a run of fn in a child of its own cost: wall time, peak resident
// memory and minor faults of the child and of everything it waited for;
// seconds < 0 when fn did not end with 0.
struct ChildRun {
    double seconds = -1;
    long peakKiB = -1;
    double faults = 0;
};

inline ChildRun InChild(const std::function<int()> &fn)
{
    fflush(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    ChildRun m;
    int status = 0;
    struct rusage ru;
    if (pid > 0 && wait4(pid, &status, 0, &ru) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m.peakKiB = ru.ru_maxrss;
        m.faults = static_cast<double>(ru.ru_minflt);
    }
    return m;
}

// Runs a program (argv[0] a path) with standard input and error on
// /dev/null and its output in `outFile` (or /dev/null); its exit status, or
// -1 when it did not exit.
inline int RunProgram(const std::vector<std::string> &argv, const char *outFile = nullptr)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        int out = outFile ? open(outFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : null;
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `cases` in a forked child inside the project's sandbox (the cases
// write system paths such as /etc and /tmp); where there is no sandbox the
// cases are skipped with a line naming `what`.
inline void InSandbox(const char *what, const std::function<int()> &cases)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::string why;
        if (!vemo::sandbox::EnterSandbox({VEMO_SOURCE_DIR}, &why)) {
            printf("%s skipped: %s\n", what, why.c_str());
            _exit(0);
        }
        const int rc = cases();
        fflush(nullptr);
        _exit(rc);
    }
    int status;
    if (pid > 0) waitpid(pid, &status, 0);
}

}  // namespace bench

#endif
