// Builds the expansion units of a per-host list: each master chip becomes a
// unit, and the secondary chips join the unit of their master (same
// sata_host, else same port_no) in ascending EMID order.
#include "vemo_ebox.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_ebox_private.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

namespace {

struct ListFree {
    void operator()(SzList *p) const { VLIBCSzListFree(p); }
};
using ListPtr = std::unique_ptr<SzList, ListFree>;

// Appends the chip's comma-separated device list to the unit's disk list.
bool AppendDisks(EBOX_HOST_INFO *pUnit, EBOX_HANDLE *pChip)
{
    char szList[128];
    if (!ebox_pm_info_get("vemo_device_list", pChip->szInfoPath, szList, sizeof szList)) return false;
    return VLIBCStrSep(szList, ",", &pUnit->pDiskList) >= 0;
}

// The 1-based place of the unit in the eunitseq list: the first item that
// begins the unit's first device name; 0 when none does.
int UnitIndex(const SzList *pSeq, const EBOX_HOST_INFO *pUnit)
{
    if (!pSeq) return 1;
    const char *szFirst = pUnit->pDiskList ? VLIBCSzListGet(pUnit->pDiskList, 0) : nullptr;
    if (!szFirst || strlen(szFirst) <= 5) return 0;
    const char *szName = szFirst + 5;
    for (int i = 0; i < pSeq->nItem; ++i) {
        const char *szItem = VLIBCSzListGet(pSeq, i);
        // An empty item (",," in the file) names no unit.
        if (szItem && *szItem && strncmp(szName, szItem, strlen(szItem)) == 0) return i + 1;
    }
    return 0;
}

EBOX_HOST_INFO *MakeUnit(const EBOX_HOST_INFO *pMaster, const SzList *pSeq)
{
    auto *p = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
    if (!p) return nullptr;
    memcpy(p->szVendorId, pMaster->szVendorId, sizeof p->szVendorId);
    memcpy(p->szDeviceId, pMaster->szDeviceId, sizeof p->szDeviceId);
    memcpy(p->szHostDir, pMaster->szHostDir, sizeof p->szHostDir);
    p->hostNo = pMaster->hostNo;
    p->deepSleep = pMaster->deepSleep;
    unsigned int hostNo = static_cast<unsigned int>(p->hostNo);
    bool ok = ebox_unit_handle_get(p->szHostDir, &p->handle, hostNo) &&
              ebox_handle_get(p->szHostDir, p->handle.pNext, hostNo) &&
              (p->pDiskList = VLIBCSzListAlloc(512)) != nullptr;
    char szList[128];
    ok = ok && ebox_pm_info_get("vemo_device_list", p->handle.szInfoPath, szList, sizeof szList) &&
         VLIBCStrSep(szList, ",", &p->pDiskList) >= 0;
    if (!ok) {
        VEMO_LOG("failed to merge host %u", hostNo);
        ebox_host_info_free(p);
        return nullptr;
    }
    p->unitIdx = UnitIndex(pSeq, p);
    return p;
}

// The first unit whose master chip has the same value of `szKey` as the
// chip, or NULL.
EBOX_HOST_INFO *UnitWithSame(EBOX_HOST_INFO *pUnits, const char *szKey, const char *szValue)
{
    for (EBOX_HOST_INFO *p = pUnits; p; p = p->pNext) {
        char szMaster[32];
        if (p->handle.pNext && ebox_pm_info_get(szKey, p->handle.pNext->szInfoPath, szMaster, sizeof szMaster) &&
            strcmp(szMaster, szValue) == 0)
            return p;
    }
    return nullptr;
}

bool Attach(EBOX_HOST_INFO *pUnit, EBOX_HANDLE *pChip)
{
    if (!pUnit || !AppendDisks(pUnit, pChip)) return false;
    EBOX_HANDLE *pLast = pUnit->handle.pNext;
    while (pLast->pNext) pLast = pLast->pNext;
    pLast->pNext = pChip;
    return true;
}

// Attaches a secondary chip to the unit of its master; false when no unit
// takes it.
bool AttachSecondary(EBOX_HOST_INFO *pUnits, const EBOX_HOST_INFO *pHost)
{
    auto *pChip = static_cast<EBOX_HANDLE *>(calloc(1, sizeof(EBOX_HANDLE)));
    if (!pChip) return false;
    char szValue[32];
    bool ok = ebox_handle_get(pHost->szHostDir, pChip, static_cast<unsigned int>(pHost->hostNo)) &&
              ebox_pm_info_get("sata_host", pChip->szInfoPath, szValue, sizeof szValue);
    if (ok && !Attach(UnitWithSame(pUnits, "sata_host", szValue), pChip))
        ok = ebox_pm_info_get("port_no", pChip->szInfoPath, szValue, sizeof szValue) &&
             Attach(UnitWithSame(pUnits, "port_no", szValue), pChip);
    if (!ok) free(pChip);
    return ok;
}

}  // namespace

extern "C" EBOX_HOST_INFO *ebox_host_info_merge(EBOX_HOST_INFO *pHosts)
try {
    if (!pHosts) return nullptr;
    ListPtr seq;
    char szSeq[128];
    if (VLIBCFileGetKeyValue(EBOX_UNIT_SEQ_FILE, "eunitseq", szSeq, sizeof szSeq, 0) > 1) {
        seq.reset(VLIBCSzListAlloc(4));
        if (!seq) {
            VEMO_LOG("no mem space available.");
            return nullptr;
        }
        SzList *pSeq = seq.release();
        int n = VLIBCStrSep(szSeq, ",", &pSeq);
        seq.reset(pSeq);
        if (n < 0) {
            VEMO_LOG("failed to parse host sequence.");
            return nullptr;
        }
    }

    EBOX_HOST_INFO *pUnits = nullptr, **ppTail = &pUnits;
    std::vector<std::pair<unsigned long, const EBOX_HOST_INFO *>> secondaries;
    for (EBOX_HOST_INFO *pHost = pHosts; pHost; pHost = pHost->pNext) {
        if (ebox_host_is_master(pHost)) {
            EBOX_HOST_INFO *pUnit = MakeUnit(pHost, seq.get());
            if (!pUnit) continue;
            *ppTail = pUnit;
            ppTail = &pUnit->pNext;
            continue;
        }
        char szEmid[32];
        if (!ebox_host_info_device_emid_get(&pHost->handle, szEmid, sizeof szEmid)) {
            VEMO_LOG("Failed to get EMID of %s", pHost->szHostDir);
            continue;
        }
        std::pair<unsigned long, const EBOX_HOST_INFO *> entry{strtoul(szEmid, nullptr, 10), pHost};
        auto at = std::upper_bound(secondaries.begin(), secondaries.end(), entry,
                                   [](const auto &a, const auto &b) { return a.first < b.first; });
        secondaries.insert(at, entry);
    }
    if (pUnits)
        for (const auto &entry : secondaries) AttachSecondary(pUnits, entry.second);
    return pUnits;
}
VEMO_GUARD_END(static_cast<EBOX_HOST_INFO *>(nullptr))
