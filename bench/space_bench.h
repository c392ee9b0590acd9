// The space listing against a plain parser (space_bench.cpp).
#ifndef VEMO_BENCH_SPACE_BENCH_H
#define VEMO_BENCH_SPACE_BENCH_H

void SpaceCases(int repeats);

#endif
