// volume_mount_vol_sata_enum: the volumes of the eSATA disks, put in front
// of a volume list.
#include "vemo_volume.h"

#include <stdlib.h>

#include <memory>
#include <string>

#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"
#include "vemo_ext_volume.h"
#include "vemo_external.h"
#include "vemo_fs_info.h"
#include "vemo_usb.h"

namespace {

// Walks the eSATA disks and puts a node for each mounted volume in front of the caller's list.
// Backup disks and disks whose information cannot be read are passed over. Partitioned disks go to
// volume_mount_vol_parts_append, others to AppendWholeDisk. Failures do not discard anything: the
// list gathered so far is returned, and the caller owns it.
struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};

// The disk list must go back through its own library's free function, not plain free.
struct ListDeleter {
    void operator()(SzList *p) const { VLIBCSzListFree(p); }
};

// The node of an eSATA disk mounted without a partition table. False ends
// the walk.
bool AppendWholeDisk(VEMOVOLINFOLIST *&pList, const char *szDev, const EXT_VOLUME_INFO &vol, bool *pAdded)
{
    *pAdded = false;
    FS_INFO *pFs = nullptr;
    int r = FSInfoGet(vol.szMountPoint, &pFs);
    if (r < 0) {
        VEMO_LOG("Failed to FSInfoGet (%s)", vol.szMountPoint);
        return false;
    }
    // An attached disk without a mounted volume has nothing to list.
    if (r == 0 || !pFs) return true;
    VEMOVOLINFOLIST *pNode = static_cast<VEMOVOLINFOLIST *>(calloc(1, sizeof(VEMOVOLINFOLIST)));
    if (!pNode) {
        VEMO_LOG("Failed to malloc VEMOVOLINFOLIST");
        FSInfoFree(pFs);
        return false;
    }
    pNode->volNum = 0;
    pNode->volType = VOLUME_TYPE_SATA;
    pNode->mounted = 1;
    vemo::CopyText(pNode->szMountPath, sizeof pNode->szMountPath, vol.szMountPoint);
    // Shifting by 20 turns MB into bytes: 1000 total and 400 used leave 600 MB, or 629145600
    // bytes.
    pNode->ullAvailable = (vol.ullTotalMB - vol.ullUsedMB) << 20;
    pNode->ullTotal = vol.ullTotalMB << 20;
    pNode->fsType = pFs->fsType;
    pNode->usable = 1;
    // Any one of these makes the volume unusable: a corrupt or crashed state, a disk status of 0,
    // or a read-only mount.
    if (vol.status == EXT_VOLUME_STATUS_CORRUPT || vol.status == EXT_VOLUME_STATUS_CRASHED ||
        !volume_usb_disk_status_get(szDev) || pFs->rwStatus == FS_RW_STATUS_RO)
        pNode->usable = 0;
    // Released only now, because the node's fsType and usable are taken from it.
    FSInfoFree(pFs);
    // Pushed at the head, so a disk walked later stands earlier in the list.
    pNode->next = pList;
    pList = pNode;
    *pAdded = true;
    return true;
}

}  // namespace

extern "C" VEMOVOLINFOLIST *volume_mount_vol_sata_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList)
{
    std::unique_ptr<SzList, ListDeleter> disks(VLIBCSzListAlloc(512));
    if (!disks) return pList;
    // The call takes the address of the pointer and may change it. Ownership is therefore given up
    // before the call and taken back from the returned pointer, even when the call failed.
    SzList *pDisks = disks.release();
    const int r = external_disk_port_enum(DISK_PORT_TYPE_ESATA, &pDisks);
    disks.reset(pDisks);
    if (r != 0) return pList;
    // With no disk reported, "hdc" is tried as the only candidate.
    if (disks->nItem == 0) {
        SzList *p = disks.release();
        int pushed = VLIBCSzListPush(&p, "hdc");
        disks.reset(p);
        if (pushed < 0) return pList;
    }

    // One zeroed buffer serves all disks; each pass fills it anew before reading nParts.
    std::unique_ptr<VOLUME_PARTS_INFO, FreeDeleter> parts(
        static_cast<VOLUME_PARTS_INFO *>(calloc(1, sizeof(VOLUME_PARTS_INFO))));
    if (!parts) return pList;
    for (int i = 0; i < disks->nItem; ++i) {
        const char *szDev = VLIBCSzListGet(disks.get(), i);
        if (!szDev) continue;
        EXT_VOLUME_INFO vol;
        if (sata_get_vol_info(szDev, &vol) != 0) continue;
        unsigned char sector[512];
        int fsType = -1;
        const std::string devPath = std::string("/dev/") + szDev;
        // Prepared backup disks are not listed as volumes; sector and fsType are only scratch
        // space for the call.
        if (usbbkp_is_dev_bkp_disk(devPath.c_str(), sector, &fsType) == 0) continue;
        if (volume_parts_info_get_by_dev(szDev, parts.get(), EXT_VOLUME_KIND_ESATA) != 0) continue;
        if (parts->nParts > 0) {
            pList = volume_mount_vol_parts_append(blOnlyFirst, pList, parts.get(), szDev);
            // With blOnlyFirst the walk ends after the first partitioned disk.
            if (blOnlyFirst) break;
            continue;
        }
        bool added = false;
        // False means that the file system query or the allocation failed. A disk with nothing
        // mounted returns true with added unset, so the walk goes on to the next one.
        if (!AppendWholeDisk(pList, szDev, vol, &added)) break;
        if (added && blOnlyFirst) break;
    }
    return pList;
}
