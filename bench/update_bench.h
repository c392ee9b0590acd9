// The update case of the benchmark (update_bench.cpp).
#ifndef VEMO_BENCH_UPDATE_BENCH_H
#define VEMO_BENCH_UPDATE_BENCH_H

#include <string>

// The plain update of a simulated box made from the build in boxBuild (its
// updater, sandbox and stand-in tools), on the default box and on ones with
// 80 and 200 MiB root archives, against the raw work it stands for; on the
// default box also the programs the update starts, run alone in its order
// (where strace is there to list them), against both.
void UpdateCases(int repeats, const std::string &boxBuild);

// The box's updater of /volume1/upd@te run from / with its output to
// /dev/null (under strace -f tracing its execve calls into straceLog when one
// is given): its exit code, or -1.
int RunBoxUpdater(const char *straceLog);

// cases(repeats, boxBuild) run in a child inside the sandbox (the sources
// and boxBuild seen, loop devices added); "<what> skipped: why" where the
// sandbox cannot be entered.
void CasesInBoxSandbox(const char *what, int repeats, const std::string &boxBuild,
                       int (*cases)(int repeats, const std::string &boxBuild));

#endif
