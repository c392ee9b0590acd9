// The share cases of the benchmark (share_bench.cpp).
#ifndef VEMO_BENCH_SHARE_BENCH_H
#define VEMO_BENCH_SHARE_BENCH_H

void ShareCases(int repeats);

#endif
