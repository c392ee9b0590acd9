// Caseless lists of names beyond Latin-1 against ICU keys (list_bench.cpp).
#ifndef VEMO_BENCH_LIST_BENCH_H
#define VEMO_BENCH_LIST_BENCH_H

#include <string>

void MixedListCases(int repeats);

// The peer's caseless key of a text (bench_main.cpp): upper-cased by ICU
// and made into the root collator's sort key, compared as bytes.
std::string PeerCaseKey(const std::string &text);

#endif
