// raid_size_cap_get: the member size cap of new arrays from /tmp/volume.N.
#include <glob.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_raid_array.h"

namespace {

// N of a marker that counts: a regular file of root named volume.N, N all
// digits. -1 otherwise.
long long MarkerGiB(const char *path)
{
    const char *dot = strrchr(path, '.');
    if (!dot || !dot[1] || strlen(dot + 1) > 12) return -1;
    for (const char *p = dot + 1; *p; ++p)
        if (*p < '0' || *p > '9') return -1;
    struct stat st;
    if (vemo::EntryStat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0) return -1;
    return std::stoll(dot + 1);
}

}  // namespace

extern "C" int raid_size_cap_get(uint64_t *pullCapKiB)
try {
    if (!pullCapKiB) return 0;
    *pullCapKiB = 0;
    glob_t g{};
    int found = 0;
    if (glob("/tmp/volume.*", 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc && !found; ++i) {
            const long long gib = MarkerGiB(g.gl_pathv[i]);
            if (gib < 0) continue;
            *pullCapKiB = static_cast<uint64_t>(gib) * 1048576ull;
            found = 1;
        }
    }
    globfree(&g);
    return found;
}
VEMO_GUARD_END(0)
