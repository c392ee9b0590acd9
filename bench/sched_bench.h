// The task store cases of the benchmark (sched_bench.cpp).
#ifndef VEMO_BENCH_SCHED_BENCH_H
#define VEMO_BENCH_SCHED_BENCH_H

#include <stddef.h>

#include <string>

void SchedCases(int repeats);

// The stored form of n daily tasks with ids 1 to n, named "<name> <id>",
// each running "<command> --job <id>".
std::string DailyTaskStore(size_t n, const char *name, const char *command);

#endif
