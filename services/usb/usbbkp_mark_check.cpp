// usbbkp_mark_check: whether a disk carries the USB backup disk tag.
#include "vemo_usb.h"

#include <string.h>

#include "vemo_disk_info.h"

extern "C" int usbbkp_mark_check(const char *szDevPath, void *pSector)
{
    if (!szDevPath || !pSector) return -1;
    if (VEMOReadOneSectorFromDev(szDevPath, USB_BACKUP_TAG_SECTOR, pSector) != 0) return -1;
    return memcmp(pSector, USB_BACKUP_TAG, sizeof USB_BACKUP_TAG) == 0 ? 0 : -1;
}
