// The device of the system partition.
#include "vemo_disk.h"

#include <stdio.h>

#include "private/vemo_log.h"
#include "vlibc_info.h"

extern "C" int disk_sys_device_path_get(char *szDevPath, size_t cbDevPath)
{
    if (!szDevPath || cbDevPath == 0) {
        VEMO_LOG("out put szDevPath can not be NULL and path length can't be zero");
        return -1;
    }
    int len;
    // With RAID support the system device is the array /dev/md0; otherwise the pieces combine to
    // /dev/sda1.
    if (VLIBCConfSupportRaid()) len = snprintf(szDevPath, cbDevPath, "/dev/md0");
    else len = snprintf(szDevPath, cbDevPath, "%s/%sa1", "/dev", "sd");
    // A cut path would name another device.
    if (len < 0 || static_cast<size_t>(len) >= cbDevPath) {
        // snprintf gives the length it needed without the terminator: "/dev/md0" is 8, so 8 bytes
        // fail and 9 do.
        szDevPath[0] = '\0';
        VEMO_LOG("buffer of %zu bytes is too small for the device path", cbDevPath);
        return -1;
    }
    return 0;
}
