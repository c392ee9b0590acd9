// space_task_disks_init: prepares the disks a storage task adds to a space,
// by the kind of space.
#include "private/vemo_log.h"
#include "vemo_space_init.h"

// Chooses the preparation by the type of the space and returns 0 on success or -1 on failure.
// Volumes, LUNs, pools and unused space go through space_disk_init with the disk count and level
// of the RAID, so pRaid is required there. The SSD cache has its own routine and does not look at
// pRaid.
extern "C" int space_task_disks_init(const SPACE_INFO *pSpace, const SzList *pDisks, const RAID_INFO *pRaid,
                                     SzList **ppPaths)
{
    if (!pSpace || !pDisks || !ppPaths) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    switch (pSpace->type) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
    case SPACE_TYPE_STORAGE_POOL:
    case SPACE_TYPE_UNUSED: {
        if (!VEMO_ARG_OK(NULL != pRaid, 0)) return -1;
        // The request takes pointers to these two numbers. Local copies keep the const RAID record
        // out of reach of the call.
        int mdNum = pRaid->mdNum, level = pRaid->level;
        SPACE_DISK_INIT_REQ req{};
        req.deviceType = pSpace->deviceType;
        req.pDisks = const_cast<SzList *>(pDisks);
        req.pMdNum = &mdNum;
        req.pRaidLevel = &level;
        if (space_disk_init(&req, ppPaths, nullptr) != 0) {
            VEMO_LOG("failed to init disks");
            return -1;
        }
        return 0;
    }
    case SPACE_TYPE_SSD_CACHE:
        if (space_ssd_cache_disk_init(pDisks, ppPaths) != 0) {
            VEMO_LOG("failed to init disks");
            return -1;
        }
        return 0;
    // Other types need no preparation. They succeed with a null path list, so a caller must expect
    // null together with 0.
    default:
        *ppPaths = nullptr;
        return 0;
    }
}
