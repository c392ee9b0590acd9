// The name of partition k of a disk: sda and 3 give sda3.
#include "vemo_disk.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"

extern "C" int disk_device_partition_name_get(const char *szDiskPath, int partNum, char *szPartName, size_t cbPartName)
{
    if (!szDiskPath || !szPartName || cbPartName == 0 || partNum <= 0) {
        VEMO_LOG("out put szPartitionPath can not be NULL and path length can't be zero");
        return -1;
    }
    const char *szName = szDiskPath;
    if (strncmp(szName, "/dev/", 5) == 0) szName += 5;
    if (strncmp(szName, "vemoboot", 8) == 0) {
        VEMO_LOG("we don't generate vemoboot partition name here");
        return -1;
    }
    // A name cut to the buffer would be the name of another partition.
    int len = snprintf(szPartName, cbPartName, "%s%d", szName, partNum);
    if (len < 0 || static_cast<size_t>(len) >= cbPartName) {
        szPartName[0] = '\0';
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        VEMO_LOG("buffer of %zu bytes is too small for partition %d of %s", cbPartName, partNum, szName);
        return -1;
    }
    return 0;
}
