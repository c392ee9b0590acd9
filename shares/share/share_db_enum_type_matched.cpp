// VEMOShareDBEnumTypeMatched: whether a share is of a kind of an
// enumeration mask.
#include <cstring>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_volume.h"

namespace {

// A USB share is the folder of a USB volume root itself.
bool IsUsbShare(const char *szPath)
{
    if (std::strncmp(szPath, "/volumeUSB", 10) != 0) return false;
    VOLUME_PATH vol;
    return volume_path_parse(szPath, &vol) == 0 && std::strcmp(vol.szRoot, szPath) == 0;
}

}  // namespace

extern "C" int VEMOShareDBEnumTypeMatched(const VEMOSHARE *pShare, int mask)
{
    if (!VEMO_ARG_OK(0 < mask && mask <= VEMO_SHARE_ENUM_ALL, mask)) return -1;
    if (!VEMO_ARG_OK(NULL != pShare && NULL != pShare->szPath, 0)) return -1;
    // The record read by the enumeration is the stored one: the database
    // cannot change while its lock is held.
    const bool usb = IsUsbShare(pShare->szPath);
    const bool sata = std::strncmp(pShare->szPath, "/volumeSATA", 11) == 0;
    const int enc = pShare->status & (VEMO_SHARE_STATUS_ENCRYPTED | VEMO_SHARE_STATUS_LOCKED);
    if ((mask & VEMO_SHARE_ENUM_USB) && usb) return 0;
    if ((mask & VEMO_SHARE_ENUM_ESATA) && sata) return 0;
    if ((mask & VEMO_SHARE_ENUM_LOCAL) && !usb && !sata && !(enc & VEMO_SHARE_STATUS_ENCRYPTED)) return 0;
    if ((mask & VEMO_SHARE_ENUM_LOCKED) && enc == 3) return 0;
    if ((mask & VEMO_SHARE_ENUM_UNLOCKED) && enc == 2) return 0;
    return -1;
}
