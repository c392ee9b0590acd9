// usbbkp_is_dev_bkp_disk: whether a disk is a prepared USB backup disk, and
// the file system it was prepared with.
#include "vemo_usb.h"

#include <stdint.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "vemo_fs_info.h"
#include "vlibc_file.h"

namespace {

// Recognises a prepared backup disk in two steps. Sector 0 must hold the DOS signature and a first
// partition of a known type at the expected start; the file system is derived from that type, with
// a closer look at the partition for Linux. usbbkp_mark_check then reads the tag sector and gives
// the final verdict. Both steps read into the caller's buffer.
constexpr uint8_t kPartTypeNtfs = 0x07;
constexpr uint8_t kPartTypeFat32 = 0x0B;
constexpr uint8_t kPartTypeLinux = 0x83;

// The file system of a Linux partition 1 of the disk.
int LinuxFsType(const char *szDevPath)
{
    char szPart[128];
    if (disk_device_partition_path_get(szDevPath, 1, szPart, sizeof szPart) == 0) {
        if (fs_rs2fs_check(szPart) == 1) return FS_TYPE_REISERFS;
        int ext = fs_get_ext_type_by_path(szPart);
        if (ext == FS_TYPE_EXT3 || ext == FS_TYPE_EXT4) return ext;
    }
    char szDefault[16] = "";
    // Reached when partition 1 has no path or is none of the three known file systems; a missing
    // key falls back to reiserfs.
    if (VLIBCFileGetKeyValue("/etc.defaults/vemoinfo.conf", "defaultfs", szDefault, sizeof szDefault, 0) <= 0)
        snprintf(szDefault, sizeof szDefault, "%s", "reiserfs");
    int code = fs_get_fs_id_by_name(szDefault);
    // A default outside these three becomes -1, which the caller stores in *pFsType without
    // failing for it.
    return (code == FS_TYPE_REISERFS || code == FS_TYPE_EXT3 || code == FS_TYPE_EXT4) ? code : -1;
}

}  // namespace

extern "C" int usbbkp_is_dev_bkp_disk(const char *szDevPath, void *pSector, int *pFsType)
{
    if (!szDevPath || !pSector || !pFsType) return -1;
    const uint8_t *s = static_cast<const uint8_t *>(pSector);
    if (VEMOReadOneSectorFromDev(szDevPath, 0, pSector) != 0) {
        VEMO_LOG("VEMOReadOneSectorFromDev failed. szDevPath=[%s], errno=[0x%04X]", szDevPath, VLIBCErrorStateCode());
        return -1;
    }
    // pSector must have room for a whole sector, as its bytes up to 511 are read here.
    if (s[510] != 0x55 || s[511] != 0xAA) {
        VEMO_LOG_PRI(LOG_DEBUG, "No DOS signature.");
        return -1;
    }
    // The DOS partition table starts at byte 446; the first entry keeps its type at +4 (450) and
    // its start sector at +8 (454).
    const uint8_t type = s[450];
    if (type != kPartTypeNtfs && type != kPartTypeFat32 && type != kPartTypeLinux) {
        VEMO_LOG_PRI(LOG_DEBUG, "partition type is neither NTFS, FAT nor Linux.");
        return -1;
    }
    // Little-endian: bytes 00 08 00 00 give 0x800, sector 2048. The casts keep a high top byte
    // from being shifted into a sign bit.
    const uint32_t start = static_cast<uint32_t>(s[454]) | static_cast<uint32_t>(s[455]) << 8 |
                           static_cast<uint32_t>(s[456]) << 16 | static_cast<uint32_t>(s[457]) << 24;
    if (start != USB_BACKUP_PART_START) return -1;

    // Written before the tag is checked, so *pFsType means something only when the function
    // returns 0.
    if (type == kPartTypeNtfs) *pFsType = FS_TYPE_NTFS;
    else if (type == kPartTypeFat32) *pFsType = FS_TYPE_VFAT;
    else *pFsType = LinuxFsType(szDevPath);
    // Reuses pSector, so sector 0 is no longer in it after a successful read.
    return usbbkp_mark_check(szDevPath, pSector);
}
