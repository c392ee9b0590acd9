// The device path of partition k of a disk: sda and 3 give /dev/sda3.
#include "vemo_disk.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"

extern "C" int disk_device_partition_path_get(const char *szDiskPath, int partNum, char *szPartPath, size_t cbPartPath)
{
    if (!szPartPath || cbPartPath == 0) {
        VEMO_LOG("out put szPartitionPath can not be NULL and path length can't be zero");
        return -1;
    }
    // The name is as long as the path at most (the "/dev/" it drops leaves
    // room for the partition number's digits).
    std::string szName(szDiskPath ? strlen(szDiskPath) + 16 : 1, '\0');
    if (disk_device_partition_name_get(szDiskPath, partNum, szName.data(), szName.size()) < 0) {
        VEMO_LOG("fail to get device partition name");
        return -1;
    }
    // A path cut to the buffer would name another partition.
    int len = snprintf(szPartPath, cbPartPath, "/dev/%s", szName.c_str());
    if (len < 0 || static_cast<size_t>(len) >= cbPartPath) {
        szPartPath[0] = '\0';
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        VEMO_LOG("buffer of %zu bytes is too small for /dev/%s", cbPartPath, szName.c_str());
        return -1;
    }
    return 0;
}
