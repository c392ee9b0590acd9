// sata_get_vol_info: the volume of an eSATA disk.
#include "vemo_ext_volume.h"

#include <errno.h>
#include <string.h>

#include <new>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "services/vemo_ext_disks.h"
#include "private/vemo_mounts.h"
#include "vemo_share.h"

namespace {

// The first eSATA share whose folder lies on the mount point.
void ShareOnMount(const std::string &mountPoint, EXT_VOLUME_INFO *pInfo)
{
    SzList *pList = VLIBCSzListAlloc(BUFSIZ);
    if (!pList) {
        VEMO_LOG("VLIBCSzListAlloc(BUFSIZ) failed");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        // This helper returns nothing, so the exception carries the failure out to the guard of
        // sata_get_vol_info.
        throw std::bad_alloc();
    }
    VEMOShareEnum(&pList, VEMO_SHARE_ENUM_ESATA);
    VEMOSHARE *pShare = nullptr;
    // The null test and the item count cover an enumeration that yields no list or an empty one.
    for (int i = 0; pList && i < pList->nItem; ++i) {
        const char *szName = VLIBCSzListGet(pList, i);
        if (!szName) continue;
        if (VEMOShareGet(szName, &pShare) != 0) {
            VEMO_LOG("VEMOShareGet(%s) failed.(%X)", szName, VLIBCErrorStateCode());
            continue;
        }
        // A share in a folder below the mount point counts too, so /mnt/a/b matches a mount on
        // /mnt/a. With no match, both share fields keep the caller's zeros.
        if (pShare && pShare->szPath && vemo::PathIsAtOrBelow(pShare->szPath, mountPoint)) {
            vemo::CopyText(pInfo->szShareName, sizeof pInfo->szShareName, pShare->szName);
            vemo::CopyText(pInfo->szSharePath, sizeof pInfo->szSharePath, pShare->szPath);
            break;
        }
    }
    if (pShare) VEMOShareFree(pShare);
    VLIBCSzListFree(pList);
}

}  // namespace

// Returns 0 even for a crashed or unmounted disk, and pInfo->status carries its condition. -1 is
// for bad arguments, an unreadable mount table or an exception.
extern "C" int sata_get_vol_info(const char *szDevName, EXT_VOLUME_INFO *pInfo)
try {
    if (!szDevName || !pInfo) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(pInfo, 0, sizeof *pInfo);
    unsigned long long sizeMB = 0;
    unsigned char sector[512];
    // Both calls serve as probes here: the size and the sector's bytes go unused, and a failure of
    // either marks the disk crashed without ending the call.
    if (disk_usb_get_info(szDevName, &sizeMB) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    if (VEMOReadOneSectorFromDev(szDevName, 0, sector) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    vemo::CopyText(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "External SATA Disk");

    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        // errno is saved at once, since the calls that follow could change it before it is logged.
        const int err = errno;
        if (err == ENOMEM) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG("Failed to open %s. (errno = %d)", vemo::kProcMounts, err);
        return -1;
    }
    const vemo::MountEntry *pMount = nullptr;
    for (const vemo::MountEntry &e : table) {
        if (vemo::MountDeviceIsDisk(e.device, szDevName)) {
            // The pointer refers into table, which must not be changed while pMount is in use.
            pMount = &e;
            break;
        }
    }
    // An unmounted disk still succeeds, with just the display name and the status filled in.
    if (!pMount) return 0;

    vemo::CopyText(pInfo->szMountPoint, sizeof pInfo->szMountPoint, pMount->dir);
    vemo::CopyText(pInfo->szFsType, sizeof pInfo->szFsType, vemo::ExtVolumeFsTypeName(pMount->type));
    ShareOnMount(pMount->dir, pInfo);
    // Later checks win: corrupt replaces a crashed status from the probes, and a failed size query
    // below replaces corrupt.
    if (pMount->options.find("corrupt") != std::string::npos) pInfo->status = EXT_VOLUME_STATUS_CORRUPT;
    if (!pMount->dir.empty() && !vemo::ExtVolumeSizesMB(pMount->dir, &pInfo->ullTotalMB, &pInfo->ullUsedMB)) {
        pInfo->status = EXT_VOLUME_STATUS_CRASHED;
        // Both sizes are reset together, so a failed query leaves no half-filled pair.
        pInfo->ullTotalMB = pInfo->ullUsedMB = 0;
    }
    return 0;
}
VEMO_GUARD_END(-1)
