// The copy cases of the benchmark (copy_bench.cpp).
#ifndef VEMO_BENCH_COPY_BENCH_H
#define VEMO_BENCH_COPY_BENCH_H

// The copy engine against cp -a: trees of small files and one large file.
void CopyCases(int repeats);

#endif
