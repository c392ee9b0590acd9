// The task store cases of the benchmark (sched_bench.cpp).
#ifndef VEMO_BENCH_SCHED_BENCH_H
#define VEMO_BENCH_SCHED_BENCH_H

void SchedCases(int repeats);

#endif
