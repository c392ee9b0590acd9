// Whether a device carries the system's own reiserfs tag.
#include "vemo_fs_info.h"

#include <string.h>

#include "vemo_disk_info.h"

extern "C" int fs_rs2fs_check(const char *szDevPath)
{
    if (!szDevPath) return 0;
    // The super block lies at byte 65536, sector 128; its magic field at
    // byte 52 of it.
    unsigned char sector[512];
    if (VEMOReadOneSectorFromDev(szDevPath, 128, sector) < 0) return 0;
    static const char kTag[] = "VeMoRs2Fs";
    return memcmp(sector + 52, kTag, sizeof(kTag) - 1) == 0 ? 1 : 0;
}
