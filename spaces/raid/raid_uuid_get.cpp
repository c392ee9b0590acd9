// raid_uuid_get: the UUID of a running array, from a member's superblock.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

extern "C" int raid_uuid_get(const char *szMdPath, char *szUUID, int cbUUID)
{
    if (!VEMO_ARG_OK(NULL != szMdPath && NULL != szUUID && 0 < cbUUID, cbUUID)) return -1;
    RAID_INFO *info = nullptr;
    const int rc = raid_info_get(szMdPath, &info);
    if (rc < 0) {
        VEMO_LOG("Failed to get RAID info [%s], ret = %d", szMdPath, rc);
        return -1;
    }
    if (rc == 0) return 0;
    if (!info->pDisks) {
        VEMO_SET_ERR(0x6100);
        raid_info_free(info);
        return -1;
    }
    // The first member that still has its superblock: a member whose disk
    // was taken out stays listed, faulty, until it is removed.
    RAID_SUPERBLOCK sb{};
    int got = 0;
    for (int pass = 0; pass < 2 && got != 1; ++pass)
        for (const RAID_DISK *d = info->pDisks; d && got != 1; d = d->next)
            if ((pass == 0) != ((d->state & RAID_DISK_FAULTY) != 0)) got = raid_superblock_get(d->szPath, &sb);
    if (got != 1) {
        VEMO_LOG("No member of RAID [%s] has a RAID superblock, first [%s]", szMdPath, info->pDisks->szPath);
        raid_info_free(info);
        return -1;
    }
    raid_info_free(info);
    if (strlen(sb.szUUID) >= static_cast<size_t>(cbUUID)) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    snprintf(szUUID, static_cast<size_t>(cbUUID), "%s", sb.szUUID);
    return 1;
}
