// The unit's device list: the chips' lists in chain order, joined by ','
// into one comma-separated list.
#include "vemo_ebox.h"

#include <stdio.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"

extern "C" int ebox_unit_disk_path_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
try {
    if (!pHandle || !szBuf || cbBuf < 128) return 0;
    std::string joined;
    for (EBOX_HANDLE *pChip = pHandle->pNext; pChip; pChip = pChip->pNext) {
        if (!pChip->DiskPathGet) continue;
        char szList[128] = "";
        // One failing chip fails the whole call, and szBuf is left untouched because it is written
        // only after the loop.
        if (!pChip->DiskPathGet(pChip, szList, sizeof szList)) {
            VEMO_LOG("Failed to get disk path of Host %u", pChip->hostNo);
            return 0;
        }
        // An empty list is skipped before the comma is added, so "sda", "" and "sdb" join as
        // "sda,sdb".
        if (!*szList) continue;
        if (!joined.empty()) joined += ',';
        joined += szList;
    }
    snprintf(szBuf, cbBuf, "%s", joined.c_str());
    return 1;
}
VEMO_GUARD_END(0)
