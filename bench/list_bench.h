// Caseless lists of names beyond Latin-1 against ICU keys (list_bench.cpp).
#ifndef VEMO_BENCH_LIST_BENCH_H
#define VEMO_BENCH_LIST_BENCH_H

void MixedListCases(int repeats);

#endif
