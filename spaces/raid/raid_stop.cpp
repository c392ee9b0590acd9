// raid_stop: stops an md array.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_mdadm.h"
#include "vemo_raid_array.h"

// Runs mdadm's stop command and turns any nonzero result into -1. raid_remove depends on that: it
// wipes the member superblocks only after the stop succeeded.
extern "C" int raid_stop(const char *szMdPath)
try {
    if (!szMdPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (vemo::raid::RunMdadm({"-S", szMdPath}) != 0) {
        VEMO_LOG("Failed to mdadm stop '%s'", szMdPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
