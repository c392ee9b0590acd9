// The disk path of a partition path: the text cut at its first digit.
#include "vemo_disk.h"

#include <string.h>

#include "private/vemo_log.h"

extern "C" int disk_partition_num_remove(const char *szPartPath, char *szDiskPath, size_t cbDiskPath)
{
    if (!szPartPath || !szDiskPath || cbDiskPath == 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "Bad parameters");
        return -1;
    }
    size_t len = strlen(szPartPath);
    if (cbDiskPath <= len) {
        VEMO_LOG("buffer size of szDiskPath should be longer than string length of szPartPath");
        return -1;
    }
    memcpy(szDiskPath, szPartPath, len + 1);
    szDiskPath[strcspn(szDiskPath, "0123456789")] = '\0';
    return 0;
}
