// volume_parts_info_get_by_dev: the mounted partitions of a USB, SD or
// eSATA disk.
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
#include "vemo_fs_info.h"
#include "private/vemo_mounts.h"
#include "vemo_usb.h"

// Describes a whole disk and each of its mounted partitions, up to VOLUME_PARTS_MAX. The disk's
// name and number come first, because the partition and share names are built from them. Then each
// matching mount fills one slot of parts, and a disk without any is checked for being a backup
// disk. Problems with the disk go into the status fields, while -1 is kept for bad arguments, an
// unreadable mount table or an exception.
extern "C" int volume_parts_info_get_by_dev(const char *szDevName, VOLUME_PARTS_INFO *pInfo, int kind)
try {
    if (!VEMO_ARG_OK(NULL != szDevName && NULL != pInfo, 0)) return -1;
    memset(pInfo, 0, sizeof *pInfo);
    pInfo->number = -1;
    // These pointers lead into pInfo itself, so they are set after the memset, and a plain copy of
    // the struct would still point at the original.
    for (int i = 0; i < VOLUME_PARTS_MAX; ++i) pInfo->rgszShareName[i] = pInfo->parts[i].szShareName;

    const bool usb = kind == EXT_VOLUME_KIND_USB;
    const std::string dev(szDevName);
    const std::string devPath = "/dev/" + dev;
    if (usb) {
        unsigned long long sizeMB = 0;
        unsigned char sector[512];
        if (disk_usb_get_info(szDevName, &sizeMB) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;
        if (VEMOReadOneSectorFromDev(szDevName, 0, sector) != 0) pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    }

    const bool cardReader = usb && usb_is_cardreader(szDevName) == 1;
    // The USB and SD words end in a space and the SATA one does not, so number 2 gives "USB Disk
    // 2" but "External SATA Disk2".
    const char *szWord = usb ? (cardReader ? "SD Card " : "USB Disk ") : "External SATA Disk";
    int number = -1;
    if (disk_dev_get_postfix_number(szDevName, &number, usb ? DISK_PORT_TYPE_USB : DISK_PORT_TYPE_ESATA) != 0 ||
        number < 0) {
        VEMO_LOG("Dev:%s cannot find PostfixNumber.", szDevName);
        pInfo->number = -1;
        vemo::CopyText(pInfo->szName, sizeof pInfo->szName, szWord);
        // A missing number marks the disk crashed but doesn't end the call; its mounts are still
        // collected.
        pInfo->status = EXT_VOLUME_STATUS_CRASHED;
    } else {
        pInfo->number = number;
        // A card reader is shown as 1 whatever its real number, which pInfo->number keeps: with 3
        // it reads "SD Card 1".
        snprintf(pInfo->szName, sizeof pInfo->szName, "%s%d", szWord, cardReader ? 1 : number);
    }

    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        // Saved before the calls below can alter errno.
        const int err = errno;
        if (err == ENOMEM) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG("Failed to open %s. (errno = %d)", vemo::kProcMounts, err);
        return -1;
    }

    const vemo::ExtDiskWords &words = usb ? vemo::ExtWordsUsb() : vemo::ExtWordsSata();
    const int shown = cardReader ? 1 : pInfo->number;
    for (const vemo::MountEntry &e : table) {
        // Tested before the slot is taken, so the index below stays inside the array; further
        // mounts are left out.
        if (pInfo->nParts >= VOLUME_PARTS_MAX) break;
        if (!vemo::MountDeviceIsDisk(e.device, dev)) continue;
        VOLUME_PART_INFO &part = pInfo->parts[pInfo->nParts];
        // What follows the disk's path is the partition number: for sdq, "/dev/sdq1" leaves "1",
        // and "/dev/sdq" leaves nothing and gives -1. The entry must have matched the disk first,
        // as substr throws on a shorter string.
        const std::string digits = e.device.substr(devPath.size());
        part.partNum = digits.empty() ? -1 : vemo::LeadingSignedInt(digits.c_str());
        vemo::CopyText(part.szMountPoint, sizeof part.szMountPoint, e.dir);
        vemo::CopyText(part.szFsType, sizeof part.szFsType, vemo::ExtVolumeFsTypeName(e.type));

        vemo::ExtShareNaming naming;
        if (usb) {
            // An unknown number gives an empty suffix rather than "-1". SATA disks keep the
            // default naming.
            naming.shareSuffix = pInfo->number >= 0 ? std::to_string(pInfo->number) : std::string();
            naming.backupSuffix = naming.shareSuffix;
            naming.cardReader = cardReader;
            naming.partNum = part.partNum;
        }
        vemo::ExtVolumeShareNames(words, dev, e.dir, naming, part.szShareName, part.szSharePath,
                                  sizeof part.szShareName, &pInfo->isBackup);

        if (usb) {
            // A mount of the whole disk has no partition number, so its name leaves out the
            // "Partition" part.
            if (part.partNum < 0) snprintf(part.szDisplayName, sizeof part.szDisplayName, "%s%d", szWord, shown);
            else
                snprintf(part.szDisplayName, sizeof part.szDisplayName, "%s%d Partition %d", szWord, shown,
                         part.partNum);
        } else if (part.partNum < 0) {
            snprintf(part.szDisplayName, sizeof part.szDisplayName, "%s%d", "External SATA Disk", pInfo->number);
        } else {
            snprintf(part.szDisplayName, sizeof part.szDisplayName, "%s%d Partition %d", "External SATA Disk",
                     pInfo->number, part.partNum);
        }

        if (vemo::ExtVolumeSizesMB(e.dir, &part.ullTotalMB, &part.ullUsedMB)) {
            part.status = EXT_VOLUME_STATUS_GOOD;
        } else {
            part.status = EXT_VOLUME_STATUS_CRASHED;
            part.ullTotalMB = part.ullUsedMB = 0;
        }
        // Comes after the size check, so corrupt wins over both good and crashed.
        if (e.options.find("corrupt") != std::string::npos) part.status = EXT_VOLUME_STATUS_CORRUPT;
        part.valid = 1;
        // The slot is counted once it is completely filled.
        ++pInfo->nParts;
    }

    if (pInfo->nParts == 0) {
        // With nothing mounted, the status is set back to good, replacing what the earlier steps
        // stored.
        pInfo->status = EXT_VOLUME_STATUS_GOOD;
        unsigned char sector[512];
        int fsType = -1;
        if (usbbkp_is_dev_bkp_disk(devPath.c_str(), sector, &fsType) == 0) {
            pInfo->isBackup = 1;
            // The range test guards the index into the name table; the initial -1 fails it and
            // leaves the type empty.
            if (fsType >= FS_TYPE_REISERFS && fsType <= FS_TYPE_NTFS)
                vemo::CopyText(pInfo->szFsType, sizeof pInfo->szFsType, gszFSTypeName[fsType]);
        }
    }

    unsigned long long sectors = 0;
    // Shifting by 11 divides by 2048, the number of 512-byte sectors in a megabyte: 4096000
    // sectors give 2000. On failure the size stays 0 and the call still succeeds.
    if (disk_size_get(devPath.c_str(), &sectors) > 0) pInfo->ullSizeMB = sectors >> 11;
    else VEMO_LOG("failed to get disk '%s' size", devPath.c_str());
    return 0;
}
VEMO_GUARD_END(-1)
