// The list of expansion units: every SCSI host that serves one, merged
// into units.
#include "vemo_ebox.h"

#include <dirent.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_number.h"
#include "vemo_ebox_private.h"
#include "vlibc_string.h"

namespace {

struct DirEntries {
    struct dirent **list = nullptr;
    int count = 0;
    ~DirEntries()
    {
        for (int i = 0; i < count; ++i) free(list[i]);
        free(list);
    }
};

// Copies as much of the text as fits, always terminated.
void CopyCut(char *szDst, size_t cbDst, const char *szSrc)
{
    size_t n = strnlen(szSrc, cbDst - 1);
    memcpy(szDst, szSrc, n);
    szDst[n] = '\0';
}

// The record of one host, or NULL when it serves no expansion unit.
EBOX_HOST_INFO *HostRecord(const char *szName)
{
    auto *p = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
    if (!p) return nullptr;
    p->hostNo = vemo::LeadingSignedInt(strstr(szName, "host") + 4);
    p->unitIdx = 1;
    snprintf(p->szHostDir, sizeof p->szHostDir, EBOX_SCSI_HOST_DIR "%s/", szName);
    EBOX_HANDLE *h = &p->handle;
    char szBuf[128];
    bool ok = ebox_handle_get(p->szHostDir, h, static_cast<unsigned int>(p->hostNo)) && h->VendorIdGet &&
              h->VendorIdGet(h, szBuf, sizeof szBuf);
    if (ok) CopyCut(p->szVendorId, sizeof p->szVendorId, szBuf);
    ok = ok && h->DeviceIdGet && h->DeviceIdGet(h, szBuf, sizeof szBuf);
    if (ok) CopyCut(p->szDeviceId, sizeof p->szDeviceId, szBuf);
    ok = ok && (p->pDiskList = VLIBCSzListAlloc(512)) != nullptr && h->DiskPathGet &&
         h->DiskPathGet(h, szBuf, sizeof szBuf) && VLIBCStrSep(szBuf, ",", &p->pDiskList) >= 0;
    if (!ok) {
        ebox_host_info_free(p);
        return nullptr;
    }
    char szDeep[32];
    p->deepSleep =
        ebox_pm_info_get("deepsleep_support", h->szInfoPath, szDeep, sizeof szDeep) && strcmp(szDeep, "yes") == 0;
    return p;
}

}  // namespace

extern "C" int ebox_host_info_enum(EBOX_HOST_INFO **ppList)
try {
    if (!ppList) return -1;
    DirEntries hosts;
    hosts.count = scandir(EBOX_SCSI_HOST_DIR, &hosts.list, nullptr, alphasort);
    if (hosts.count < 0) {
        hosts.count = 0;
        return -1;
    }
    EBOX_HOST_INFO *pHosts = nullptr, **ppTail = &pHosts;
    for (int i = 0; i < hosts.count; ++i) {
        const char *szName = hosts.list[i]->d_name;
        if (fnmatch("host*", szName, 0) != 0) continue;
        EBOX_HOST_INFO *p = HostRecord(szName);
        if (!p) continue;
        *ppTail = p;
        ppTail = &p->pNext;
    }
    EBOX_HOST_INFO *pUnits = ebox_host_info_merge(pHosts);
    if (!pUnits) {
        // No unit: the per-host records stay with the caller, who frees
        // the list whatever the count.
        *ppList = pHosts;
        return 0;
    }
    ebox_host_info_free(pHosts);
    int count = 0;
    for (EBOX_HOST_INFO *p = pUnits; p; p = p->pNext) ++count;
    *ppList = pUnits;
    return count;
}
VEMO_GUARD_END(-1)
