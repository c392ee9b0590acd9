// Helpers shared by the file-system information functions.
#include "vemo_fsutil.h"

#include <stdint.h>
#include <string.h>

#include "vemo_fs_info.h"

namespace vemo {

// Truncates to 32 bits first: where f_type is a signed 32-bit value, the CIFS number arrives
// sign-extended as 0xFFFFFFFFFF534D42 and would miss its case.
int FsTypeFromMagic(unsigned long long magic)
{
    switch (static_cast<uint32_t>(magic)) {
    case 0x25521814u:
        return FS_TYPE_REISERFS;
    case 0x4D44u:
        return FS_TYPE_VFAT;
    case 0xEF53u:      // ext2, ext3 and ext4
    case 0x6969u:      // NFS
    case 0x01021994u:  // tmpfs
        return FS_TYPE_EXT3;
    case 0x5346544Eu:  // NTFS
    case 0x65735546u:  // FUSE (ntfs-3g)
        return FS_TYPE_NTFS;
    case 0xFF534D42u:
        return FS_TYPE_CIFS;
    case 0x482Bu:
        return FS_TYPE_HFSPLUS;
    case 0x9660u:
        return FS_TYPE_ISO9660;
    case 0x15013346u:
        return FS_TYPE_UDF;
    default:
        return FS_TYPE_UNKNOWN;
    }
}

// Turns a device path into a flat file-name part: /dev/mapper/x becomes mapper.x. szDevPath must
// not be null, as it goes straight into std::string.
std::string FsProgressSuffix(const char *szDevPath)
{
    std::string suffix(szDevPath);
    if (suffix.compare(0, 5, "/dev/") == 0) suffix.erase(0, 5);
    for (char &c : suffix)
        if (c == '/') c = '.';
    return suffix;
}

}  // namespace vemo
