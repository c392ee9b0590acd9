// The big box cases of the benchmark (bigbox_bench.cpp).
#ifndef VEMO_BENCH_BIGBOX_BENCH_H
#define VEMO_BENCH_BIGBOX_BENCH_H

#include <string>

// The update from old build 2000 of a box with many shares, users, groups
// and tasks against the small box's, and the share writers and readers on
// it, with the build in boxBuild (its updater, sandbox and stand-in tools).
void BigBoxCases(int repeats, const std::string &boxBuild);

#endif
