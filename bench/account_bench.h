// The account cache case of the benchmark (account_bench.cpp).
#ifndef VEMO_BENCH_ACCOUNT_BENCH_H
#define VEMO_BENCH_ACCOUNT_BENCH_H

// The user and group caches rebuilt from /etc/passwd and /etc/group of
// three sizes (in the sandbox) against db5.3_load loading the same keys.
void AccountCases(int repeats);

#endif
