// system_mem_info_get: the memory figures of /proc/meminfo.
#include <stdio.h>
#include <string.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_by_name_allowed.h"
#include "vemo_system_mem.h"

namespace {

// Takes the number of "Key:" when the line starts with it.
bool ScanKey(const char *line, const char *key, unsigned long *out)
{
    size_t len = strlen(key);
    if (strncmp(line, key, len) != 0 || line[len] != ':') return false;
    unsigned long v = 0;
    if (sscanf(line + len + 1, "%lu", &v) != 1) return false;
    *out = v;
    return true;
}

}  // namespace

extern "C" int system_mem_info_get(MEM_INFO *info)
{
    if (!info) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    vemo::UniqueFile fp(vemo::network::ProcFileOpen("/proc/meminfo"));
    if (!fp) {
        VEMO_LOG("Fail to read meminfo");
        return -1;
    }
    // Every line is looked at: the order of the keys differs between kernels
    // (MemAvailable stands between MemFree and Buffers on current ones).
    char line[256];
    while (fgets(line, sizeof line, fp.get())) {
        if (ScanKey(line, "MemTotal", &info->MemTotal)) continue;
        if (ScanKey(line, "MemFree", &info->MemFree)) continue;
        if (ScanKey(line, "Buffers", &info->Buffers)) continue;
        ScanKey(line, "Cached", &info->Cached);
    }
    return 0;
}
