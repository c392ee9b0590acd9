// net_stat_get_all: the traffic counters of every interface, by name.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_by_name_allowed.h"
#include "vemo_net.h"

namespace {

constexpr char kProcNetDev[] = "/proc/net/dev";
// Lines are read in chunks of at most this many characters.
constexpr int kChunk = 512;
// The kernel's table starts with two heading lines, which are no interfaces.
constexpr int kHeaderLines = 2;

// Plain byte order for qsort: "eth10" comes before "eth2".
int ByName(const void *a, const void *b)
{
    return strcmp(static_cast<const NET_STAT *>(a)->szName, static_cast<const NET_STAT *>(b)->szName);
}

}  // namespace

// Returns the number of records filled, sorted by name, or -1 on failure. Reading stops once count
// records are full, and records past the result are not written.
extern "C" int net_stat_get_all(NET_STAT *pStats, int count)
{
    if (!pStats || count <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFile fp(vemo::network::ProcFileOpen(kProcNetDev));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    char line[kChunk];
    int skipped = 0, filled = 0;
    while (filled < count && fgets(line, sizeof line, fp.get())) {
        if (skipped < kHeaderLines) {
            skipped++;
            continue;
        }
        // Cutting the line at the first colon splits the name from its counters, even when no
        // blank follows the colon.
        char *colon = strchr(line, ':');
        if (!colon) continue;
        *colon = '\0';
        const char *name = line + strspn(line, " \t");
        if (!*name || strstr(name, "mon.")) continue;
        long long rxBytes = 0, rxPackets = 0, txBytes = 0, txPackets = 0;
        // Takes fields 1, 2, 9 and 10: received bytes and packets, then sent bytes and packets.
        // The skipped fields do not count in the result, so 4 means all were read.
        if (sscanf(colon + 1, "%lld %lld %*s %*s %*s %*s %*s %*s %lld %lld", &rxBytes, &rxPackets, &txBytes,
                   &txPackets) != 4)
            continue;
        NET_STAT &rec = pStats[filled++];
        rec.used = 1;
        snprintf(rec.szName, sizeof rec.szName, "%.*s", (int)(sizeof rec.szName - 1), name);
        rec.rxBytes = rxBytes;
        rec.txBytes = txBytes;
        rec.rxPackets = rxPackets;
        rec.txPackets = txPackets;
    }
    // fgets returns null both at the end and on a read error; only this check tells them apart.
    if (ferror(fp.get())) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    qsort(pStats, static_cast<size_t>(filled), sizeof(NET_STAT), ByName);
    return filled;
}
