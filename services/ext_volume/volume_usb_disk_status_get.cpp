// volume_usb_disk_status_get: whether a USB disk is ready or still being
// prepared.
#include "vemo_ext_volume.h"

#include <string.h>

#include <initializer_list>

#include "private/vemo_log.h"
#include "vlibc_file.h"

// Looks the disk up in the applying table and returns 0 while its entry is one of the busy words,
// or when the name is null or the lookup fails. A disk with no entry, or with any other word,
// counts as ready and gives 1.
extern "C" int volume_usb_disk_status_get(const char *szDevName)
{
    if (!szDevName) return 0;
    char szStatus[32] = "";
    int r = VLIBCFileGetKeyValue(USB_DISK_APPLYING_TABLE, szDevName, szStatus, sizeof szStatus, 0);
    if (r < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to get usb disk [%s] status", __func__, __LINE__, szDevName);
        return 0;
    }
    if (r == 0) return 1;
    for (const char *busy : {"fail", "fsck", "formatting", "init"})
        if (strcmp(szStatus, busy) == 0) return 0;
    return 1;
}
