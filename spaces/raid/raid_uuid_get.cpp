// raid_uuid_get: the UUID of a running array, from its first member.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_raid.h"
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
    RAID_SUPERBLOCK sb{};
    const int got = raid_superblock_get(info->pDisks->szPath, &sb);
    if (got != 1) {
        VEMO_LOG("Disk [%s] in RAID [%s] has no RAID superblock, ret=%d", info->pDisks->szPath, szMdPath, got);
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
