// The update case of the benchmark (update_bench.cpp).
#ifndef VEMO_BENCH_UPDATE_BENCH_H
#define VEMO_BENCH_UPDATE_BENCH_H

#include <string>

// The plain update of a simulated box made from the build in boxBuild (its
// updater, sandbox and stand-in tools), on the default box and on ones with
// 80 and 200 MiB root archives, against the raw work it stands for.
void UpdateCases(int repeats, const std::string &boxBuild);

// cases(repeats, boxBuild) run in a child inside the sandbox (the sources
// and boxBuild seen, loop devices added); "<what> skipped: why" where the
// sandbox cannot be entered.
void CasesInBoxSandbox(const char *what, int repeats, const std::string &boxBuild,
                       int (*cases)(int repeats, const std::string &boxBuild));

#endif
