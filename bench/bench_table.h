// The benchmark's table: one row per case with the median times of this
// system and of its peer, their ratio and the median minor page faults of
// each (what a case costs the kernel on a machine with slow faults).
#ifndef VEMO_BENCH_BENCH_TABLE_H
#define VEMO_BENCH_BENCH_TABLE_H

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void PrintHeader()
{
    printf("%-40s %12s %12s %8s %10s %10s\n", "case (median of repeats)", "ours ms", "peer ms", "ratio", "ours flt",
           "peer flt");
    fflush(stdout);
}

// Times in seconds.
inline void PrintRow(const std::string &name, double ours, double peer, double oursFaults, double peerFaults)
{
    printf("%-40s %12.3f %12.3f %8.2f %10.0f %10.0f\n", name.c_str(), ours * 1e3, peer * 1e3,
           peer > 0 ? ours / peer : 0.0, oursFaults, peerFaults);
    fflush(stdout);
}

}  // namespace bench

#endif
