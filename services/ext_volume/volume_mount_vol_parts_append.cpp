// volume_mount_vol_parts_append: volume nodes for the mounted partitions of
// an external disk.
#include "vemo_ext_volume.h"

#include <stdlib.h>

#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"
#include "vemo_fs_info.h"

// Turns the valid partitions of one external disk into volume nodes put in front of pList, and
// returns the new head, which the caller must use from then on. Errors are not reported: the loop
// stops and the nodes made so far are kept. Parts 1 and 2 end up as 2, 1, then the old list.
extern "C" VEMOVOLINFOLIST *volume_mount_vol_parts_append(int blOnlyFirst, VEMOVOLINFOLIST *pList,
                                                          const VOLUME_PARTS_INFO *pInfo, const char *szDevName)
{
    if (!pInfo || !szDevName) return pList;
    // Asked once, since the answer holds for the whole disk and applies to each of its nodes.
    const int ready = volume_usb_disk_status_get(szDevName);
    // The count is capped so that the loop can't run past the parts array.
    const int nParts = pInfo->nParts < VOLUME_PARTS_MAX ? pInfo->nParts : VOLUME_PARTS_MAX;
    for (int i = 0; i < nParts; ++i) {
        const VOLUME_PART_INFO &part = pInfo->parts[i];
        if (!part.valid) continue;
        FS_INFO *pFs = nullptr;
        int r = FSInfoGet(part.szMountPoint, &pFs);
        if (r < 0) {
            VEMO_LOG("Failed to FSInfoGet (%s)", part.szMountPoint);
            break;
        }
        // A zero result skips this partition alone, whereas a negative one above ends the loop.
        if (r == 0 || !pFs) continue;
        VEMOVOLINFOLIST *pNode = static_cast<VEMOVOLINFOLIST *>(calloc(1, sizeof(VEMOVOLINFOLIST)));
        if (!pNode) {
            VEMO_LOG("Failed to malloc VEMOVOLINFOLIST (%zd)", sizeof(VEMOVOLINFOLIST));
            FSInfoFree(pFs);
            break;
        }
        VOLUME_NUM num;
        if (volume_path_num_parse(part.szMountPoint, &num) != 1) {
            VEMO_LOG("Failed to check volume type: path = %s, errno=0x%X\n", part.szMountPoint, VLIBCErrorStateCode());
            free(pNode);
            FSInfoFree(pFs);
            break;
        }
        pNode->volNum = num.volNum;
        pNode->volType = num.volType;
        vemo::CopyText(pNode->szMountPath, sizeof pNode->szMountPath, part.szMountPoint);
        pNode->mounted = part.valid;
        // Megabytes become bytes through the shift by 20: 100 MB total with 40 MB used gives 60 <<
        // 20 = 62914560.
        pNode->ullAvailable = (part.ullTotalMB - part.ullUsedMB) << 20;
        pNode->ullTotal = part.ullTotalMB << 20;
        pNode->fsType = pFs->fsType;
        vemo::CopyText(pNode->szDevice, sizeof pNode->szDevice, szDevName);
        pNode->usable = part.valid;
        // A valid partition still counts as unusable if it is corrupt, crashed or mounted
        // read-only, or if the disk isn't ready.
        if (part.status == EXT_VOLUME_STATUS_CORRUPT || part.status == EXT_VOLUME_STATUS_CRASHED || !ready ||
            pFs->rwStatus == FS_RW_STATUS_RO)
            pNode->usable = 0;
        FSInfoFree(pFs);
        pNode->next = pList;
        pList = pNode;
        // Stops after the first node added, not the first slot, so skipped partitions don't count.
        if (blOnlyFirst) break;
    }
    return pList;
}
