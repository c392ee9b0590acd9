// raid_list_search: the first array of a list that a query selects.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"

// Returns 1 at the first record the query selects, 0 when there is none and -1 without a query.
// The partition and sync criteria are alternatives that can each select a record, not filters that
// narrow the key's result.
extern "C" int raid_list_search(RAID_LIST *pList, const RAID_SEARCH *pSearch, RAID_INFO **ppInfo)
{
    if (!VEMO_ARG_OK(NULL != pSearch, 0)) return -1;
    for (RAID_LIST *node = pList; node; node = node->next) {
        RAID_INFO *info = node->pInfo;
        if (!info) {
            VEMO_LOG("RAID_INFO is NULL");
            continue;
        }
        bool matched = false;
        if (pSearch->szKey) {
            // A path that differs rules the record out at once. With keyKind 2 a miss only leaves
            // matched false, so the partition or the sync state can still select the record.
            if (pSearch->keyKind == 1) {
                if (strcmp(pSearch->szKey, info->szPath) != 0) continue;
                matched = true;
            } else if (pSearch->keyKind == 2) {
                matched = raid_disk_list_search(info->pDisks, pSearch->szKey, nullptr) != 0;
            }
        }
        if (pSearch->pPartition) {
            DISK_PATH_INFO where{};
            const char *first = info->pDisks ? info->pDisks->szPath : "";
            if (disk_path_parse(first, &where) != 0) {
                VEMO_LOG("Failed to parse disk path: %s", first);
                continue;
            }
            if (where.partNum == *pSearch->pPartition) matched = true;
        }
        bool taken = matched;
        if (pSearch->pSyncState) {
            const int want = *pSearch->pSyncState;
            // This step can only add a match: a record already matched stays taken whatever its
            // sync state. A wanted 1 accepts states 1 and 2, but only on levels 1, 5 and 6.
            if (want == 0 && info->sync.state == 0) taken = true;
            if (want == 1 && (info->sync.state == 1 || info->sync.state == 2) &&
                (info->level == RAID_LEVEL_1 || info->level == RAID_LEVEL_5 || info->level == RAID_LEVEL_6))
                taken = true;
        }
        if (taken) {
            // The result points at the list's own record, so it is valid only as long as the list
            // is.
            if (ppInfo) *ppInfo = info;
            return 1;
        }
    }
    return 0;
}
