// The port kind of a disk name or path.
#include "vemo_external.h"

#include <string.h>

#include "private/vemo_log.h"

extern "C" DISK_PORT_TYPE external_disk_port_check(const char *szDevPath)
{
    if (!szDevPath) {
        VEMO_LOG("device path should not be NULL");
        return DISK_PORT_TYPE_INVALID;
    }
    char szDisk[32];
    if (disk_partition_num_remove(szDevPath, szDisk, sizeof(szDisk)) < 0)
        return DISK_PORT_TYPE_INVALID;  // too long for any disk name

    const char *szName = szDisk;
    const char *szDev = strstr(szDisk, "/dev");
    if (szDev) szName = szDev[4] ? szDev + 5 : szDev + 4;
    if (strncmp(szName, "vemoboot", 8) == 0) return DISK_PORT_TYPE_VEMOBOOT;
    return external_disk_port_check_by_name(szName);
}
