// volume_mount_vol_usb_enum: the volumes of the USB disks, put in front of
// a volume list.
#include "vemo_volume.h"

#include <stdlib.h>

#include <memory>
#include <string>

#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "services/vemo_ext_disks.h"
#include "vemo_ext_volume.h"
#include "vemo_fs_info.h"
#include "vemo_usb.h"

namespace {

// Walks the USB disks and puts a node for each mounted volume in front of the caller's list. The
// device names come from two calls of usb_dev_enum, one for the size and one for the data. Each
// disk is then checked, and goes to volume_mount_vol_parts_append if it has partitions or to
// AppendWholeDisk if not. On failure the list built so far is returned.
struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};

// End covers both an error and a walk that already has the one volume it wanted.
enum class Walk { Next, End };

// The node of a USB disk mounted without a partition table.
Walk AppendWholeDisk(int blOnlyFirst, VEMOVOLINFOLIST *&pList, const char *szDev, const EXT_VOLUME_INFO &vol)
{
    FS_INFO *pFs = nullptr;
    int r = FSInfoGet(vol.szMountPoint, &pFs);
    if (r < 0) {
        VEMO_LOG("Failed to FSInfoGet (%s)", vol.szMountPoint);
        return Walk::End;
    }
    // A disk with nothing mounted adds no node and does not stop the walk.
    if (r == 0 || !pFs) return Walk::Next;
    VOLUME_NUM num;
    // The volume number comes from the mount path; a path that does not parse as a volume ends the
    // walk, and pFs has to be freed here too.
    if (volume_path_num_parse(vol.szMountPoint, &num) != 1) {
        VEMO_LOG("Failed to check volume type: path = %s, errno=0x%X\n", vol.szMountPoint, VLIBCErrorStateCode());
        FSInfoFree(pFs);
        return Walk::End;
    }
    VEMOVOLINFOLIST *pNode = static_cast<VEMOVOLINFOLIST *>(calloc(1, sizeof(VEMOVOLINFOLIST)));
    if (!pNode) {
        VEMO_LOG("Failed to malloc VEMOVOLINFOLIST (%zd)", sizeof(VEMOVOLINFOLIST));
        FSInfoFree(pFs);
        return Walk::End;
    }
    unsigned long long sizeMB = 0;
    pNode->volNum = num.volNum;
    pNode->volType = VOLUME_TYPE_USB;
    pNode->mounted = 1;
    vemo::CopyText(pNode->szMountPath, sizeof pNode->szMountPath, vol.szMountPoint);
    // MB to bytes: 500 total and 120 used leave 380 MB, or 398458880 bytes.
    pNode->ullAvailable = (vol.ullTotalMB - vol.ullUsedMB) << 20;
    pNode->ullTotal = vol.ullTotalMB << 20;
    pNode->fsType = pFs->fsType;
    vemo::CopyText(pNode->szDevice, sizeof pNode->szDevice, szDev);
    pNode->usable = 1;
    // Only the return code of disk_usb_get_info matters here: a disk whose size cannot be read is
    // listed, but as unusable. A corrupt volume, a disk status of 0 or a read-only mount has the
    // same effect.
    if (disk_usb_get_info(szDev, &sizeMB) != 0 || vol.status == EXT_VOLUME_STATUS_CORRUPT ||
        !volume_usb_disk_status_get(szDev) || pFs->rwStatus == FS_RW_STATUS_RO)
        pNode->usable = 0;
    FSInfoFree(pFs);
    // The new node becomes the head, and the caller sees it through the reference.
    pNode->next = pList;
    pList = pNode;
    return blOnlyFirst ? Walk::End : Walk::Next;
}

}  // namespace

extern "C" VEMOVOLINFOLIST *volume_mount_vol_usb_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList)
{
    // A list that already has a volume satisfies blOnlyFirst, so no device is queried.
    if (blOnlyFirst && pList) return pList;
    int cbNeeded = 0;
    // With no buffer, this call only reports the count and the bytes needed.
    int nCount = usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 0, &cbNeeded);
    if (nCount < 0) {
        VEMO_LOG("Failed to enum USB device.");
        return pList;
    }
    if (nCount == 0 || cbNeeded <= 0) return pList;
    std::unique_ptr<void, FreeDeleter> buf(calloc(1, static_cast<size_t>(cbNeeded)));
    if (!buf) {
        VEMO_LOG("Failed to calloc(%d).", cbNeeded);
        return pList;
    }
    int cbFilled = 0;
    int nFilled = usb_dev_enum(USB_DEV_CLASS_DISK, buf.get(), cbNeeded, &cbFilled);
    if (nFilled < 0) {
        VEMO_LOG("Failed to enum USB device.");
        return pList;
    }
    // Disks can come and go between the two calls, so the smaller count bounds the loop: 3 then 2
    // walks 2, and 2 then 3 also walks 2.
    const int n = nFilled < nCount ? nFilled : nCount;
    // The buffer begins with an array of name pointers, so it must stay alive until the loop is
    // done.
    char **rgszDev = static_cast<char **>(buf.get());

    std::unique_ptr<VOLUME_PARTS_INFO, FreeDeleter> parts(
        static_cast<VOLUME_PARTS_INFO *>(calloc(1, sizeof(VOLUME_PARTS_INFO))));
    if (!parts) {
        VEMO_LOG("Failed to calloc(%d).", static_cast<int>(sizeof(VOLUME_PARTS_INFO)));
        return pList;
    }
    for (int i = 0; i < n; ++i) {
        const char *szDev = rgszDev[i];
        USB_DEV_INFO usb;
        // Skips just this device, for example a card reader without a card; a failure of the
        // volume query below ends the walk instead.
        if (VEMOUSBDevGetInfo(szDev, &usb) != 0) continue;
        EXT_VOLUME_INFO vol;
        if (VEMODiskUSBDevGetVolInfo(szDev, &vol) != 0) {
            VEMO_LOG("Failed to get USB volume info.");
            break;
        }
        unsigned char sector[512];
        int fsType = -1;
        const std::string devPath = std::string("/dev/") + szDev;
        // A result of 0 marks a prepared backup disk, which is not offered as a volume.
        if (usbbkp_is_dev_bkp_disk(devPath.c_str(), sector, &fsType) == 0) continue;
        if (volume_parts_info_get_by_dev(szDev, parts.get(), EXT_VOLUME_KIND_USB) != 0) continue;
        if (parts->nParts > 0) {
            pList = volume_mount_vol_parts_append(blOnlyFirst, pList, parts.get(), szDev);
            // Ends after the first partitioned disk when one volume is enough.
            if (blOnlyFirst) break;
            continue;
        }
        if (AppendWholeDisk(blOnlyFirst, pList, szDev, vol) == Walk::End) break;
    }
    return pList;
}
