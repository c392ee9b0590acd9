// raid_remove: stops an array and wipes the superblocks of its members.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

extern "C" int raid_remove(const RAID_INFO *pInfo)
{
    if (!pInfo) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    char szUUID[64] = {0};
    const bool haveUUID = raid_uuid_get(pInfo->szPath, szUUID, sizeof szUUID) == 1;
    if (raid_stop(pInfo->szPath) != 0) return -1;
    if (haveUUID) {
        VEMO_LOG("[Info] clean RAID superblock of %s", pInfo->szPath);
        raid_clean_superblock(pInfo, szUUID);
    }
    return 0;
}
