// Splits a partition name or path into its disk part and its number.
#include "vemo_disk.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"

extern "C" int disk_partition_num_get(const char *szPartPath, char *szDiskName, size_t cbDiskName)
{
    if (!szPartPath || !szDiskName || cbDiskName < 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(szDiskName, 0, cbDiskName);
    if (!*szPartPath) return -1;
    if (cbDiskName < 2) return -1;  // no room for any part of the name

    // The name runs up to the first digit 1 to 9 (a 0 belongs to the name,
    // as in sda0); the number follows it.
    char szFormat[48];
    snprintf(szFormat, sizeof(szFormat), "%%%zu[^1-9]%%d", cbDiskName - 1);
    int number = 0;
    int n = sscanf(szPartPath, szFormat, szDiskName, &number);
    if (n == EOF) return -1;
    if (strcmp(szDiskName, szPartPath) == 0) return 0;
    if (n != 2 || number < 0) return -1;
    return number;
}
