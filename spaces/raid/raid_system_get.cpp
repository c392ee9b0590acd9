// raid_system_get: the root (/dev/md0) and swap (/dev/md1) arrays.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Delivers both arrays or neither: if either read fails, whatever was fetched is freed and both
// pointers end up null. On success the caller releases the pair with raid_system_free.
extern "C" int raid_system_get(RAID_SYSTEM *pSystem)
{
    if (!VEMO_ARG_OK(NULL != pSystem, 0)) return -1;
    // The failure path frees both pointers, so they must not hold leftovers from the caller. A
    // pair from an earlier call has to be freed before it is passed in again.
    pSystem->pRoot = nullptr;
    pSystem->pSwap = nullptr;
    if (raid_info_get("/dev/md0", &pSystem->pRoot) != 1) {
        // Logged before the next line replaces the error code it prints.
        VEMO_LOG("Failed to get information of /dev/md0, errno=0x%X.", VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        raid_system_free(pSystem);
        return -1;
    }
    if (raid_info_get("/dev/md1", &pSystem->pSwap) != 1) {
        VEMO_LOG("Failed to get information of /dev/md1, errno=0x%X.", VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        raid_system_free(pSystem);
        return -1;
    }
    return 0;
}
