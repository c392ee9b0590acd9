// VEMODiskUSBDevGetVolInfo: the volume of a USB disk, its first mount.
#include "vemo_ext_volume.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "services/vemo_ext_disks.h"
#include "private/vemo_mounts.h"

// Probes the disk, then looks through the mount table and describes the first mount that belongs
// to it. If there is none, the display name comes from the disk's postfix number instead of the
// mount path. Condition is reported through pInfo->status, so a crashed disk still returns 0. -1
// means bad arguments, an unreadable mount table or an exception.
extern "C" int VEMODiskUSBDevGetVolInfo(const char *szDevName, EXT_VOLUME_INFO *pInfo)
try {
    if (!VEMO_ARG_OK(NULL != szDevName && NULL != pInfo, 0)) return -1;
    memset(pInfo, 0, sizeof *pInfo);
    unsigned long long sizeMB = 0;
    unsigned char sector[512];
    // The size and the sector's content are not used; what counts is whether the disk answers, and
    // the rest is filled in either way.
    if (disk_usb_get_info(szDevName, &sizeMB) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    if (VEMOReadOneSectorFromDev(szDevName, 0, sector) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;

    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        // Kept before the error and log calls, which may overwrite errno.
        const int err = errno;
        if (err == ENOMEM) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): Failed to open %s. (errno = %d)\n", "VEMODiskUSBDevGetVolInfo", __LINE__,
                     vemo::kProcMounts, err);
        return -1;
    }

    const std::string dev(szDevName);
    for (const vemo::MountEntry &e : table) {
        if (!vemo::MountDeviceIsDisk(e.device, dev)) continue;
        vemo::CopyText(pInfo->szMountPoint, sizeof pInfo->szMountPoint, e.dir);
        // The mount directory is the starting value of the share path, set before
        // ExtVolumeShareNames gets the same field to fill.
        vemo::CopyText(pInfo->szSharePath, sizeof pInfo->szSharePath, e.dir);
        vemo::CopyText(pInfo->szFsType, sizeof pInfo->szFsType, vemo::ExtVolumeFsTypeName(e.type));
        const vemo::ExtDiskWords &words = vemo::ExtWordsUsb();
        vemo::ExtShareNaming naming;
        naming.shareSuffix = vemo::VolumeNumberText(e.dir, words.volume);
        vemo::ExtVolumeShareNames(words, dev, e.dir, naming, pInfo->szShareName, pInfo->szSharePath,
                                  sizeof pInfo->szShareName, nullptr);
        // The number comes from the mount path, so a volume number text of "2" gives "USB Disk 2".
        snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "%s%d", "USB Disk ",
                 vemo::LeadingSignedInt(vemo::VolumeNumberText(e.dir, words.volume).c_str()));
        // Corrupt overrides a crashed status from the probes, and a failed size query below
        // overrides corrupt in turn.
        if (e.options.find("corrupt") != std::string::npos) pInfo->status = EXT_VOLUME_STATUS_CORRUPT;
        if (!e.dir.empty() && !vemo::ExtVolumeSizesMB(e.dir, &pInfo->ullTotalMB, &pInfo->ullUsedMB)) {
            pInfo->status = EXT_VOLUME_STATUS_CRASHED;
            pInfo->ullTotalMB = pInfo->ullUsedMB = 0;
        }
        // Leaves after the first matching mount, so further partitions of the disk are not
        // reported.
        return 0;
    }

    // Reached when no mount belongs to the disk; the mount point, share and size fields stay zero.
    int number = -1;
    // Zero is a valid number here, and -1 covers a call that succeeds without setting one.
    if (disk_dev_get_postfix_number(szDevName, &number, DISK_PORT_TYPE_USB) == 0 && number >= 0) {
        snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "%s%d", "USB Disk ", number);
    } else {
        VEMO_LOG("Dev:%s cannot find PostfixNumber.\n", szDevName);
        vemo::CopyText(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "USB Crashed disk");
        pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    }
    return 0;
}
VEMO_GUARD_END(-1)
