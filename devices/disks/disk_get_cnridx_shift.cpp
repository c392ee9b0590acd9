// The container index and slot of a disk.
#include "vemo_disk.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ebox.h"
#include "vlibc_szlist.h"

// For disks outside an expansion unit the answer is already in pInfo, and szPath is not looked at.
// For the others the slot is found by searching the disk lists of the powered-on units for the
// whole-disk path.
extern "C" int disk_get_cnridx_shift(const DISK_PATH_INFO *pInfo, const char *szPath, int *pCnrIdx, int *pSlot)
{
    if (!pInfo || !szPath || !pCnrIdx || !pSlot) {
        VEMO_LOG("bad paramters");
        return -1;
    }
    if (pInfo->container != DISK_CONTAINER_EUNIT) {
        *pCnrIdx = pInfo->cnrIdx;
        *pSlot = pInfo->diskIdx;
        return 0;
    }

    char szName[32];
    // Only the name part is wanted here: the lists are compared with whole disks, so /dev/sdga3 is
    // looked up as /dev/sdga.
    if (disk_partition_num_get(szPath, szName, sizeof(szName)) == -1) {
        VEMO_LOG("Failed to get device name");
        return -1;
    }
    EBOX_HOST_INFO *pUnits = nullptr;
    int nUnits = -1;
    // The units are listed only if expansion units are supported; otherwise pUnits is still null
    // when it is freed.
    if (!ebox_is_supported() || (nUnits = ebox_host_info_enum(&pUnits)) < 0) {
        VEMO_LOG("Failed to enum ebox");
        ebox_host_info_free(pUnits);
        return -1;
    }
    char szDevPath[40];
    if (strncmp(szName, "/dev", 4) == 0) snprintf(szDevPath, sizeof(szDevPath), "%s", szName);
    else snprintf(szDevPath, sizeof(szDevPath), "/dev/%s", szName);

    int ret = -1;
    // Without units the list holds the hosts' own records, which are no units.
    for (EBOX_HOST_INFO *pUnit = nUnits > 0 ? pUnits : nullptr; pUnit; pUnit = pUnit->pNext) {
        if (ebox_unit_is_power_on(pUnit) != 1 || !pUnit->pDiskList) continue;
        int pos = -1;
        // List positions count from 0 and slots from 1, so the first disk of a unit has slot 1.
        for (int i = 0; i < pUnit->pDiskList->nItem; ++i) {
            const char *szItem = VLIBCSzListGet(pUnit->pDiskList, i);
            if (szItem && strcmp(szItem, szDevPath) == 0) {
                pos = i;
                break;
            }
        }
        if (pos >= 0) {
            *pCnrIdx = pUnit->unitIdx;
            *pSlot = pos + 1;
            ret = 0;
            break;
        }
    }
    // Both outcomes of the search come through here, so the unit list is freed once, after the
    // last use of its entries.
    if (ret < 0) VEMO_LOG("Cant't find the location of %s", szDevPath);
    ebox_host_info_free(pUnits);
    return ret;
}
