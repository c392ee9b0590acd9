/*
 * Erases the md superblock of one partition with mdadm, once disk and number have been turned into
 * a device path; any failure gives -1.
 */
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_disk.h"
#include "vemo_partition.h"

extern "C" int partition_superblock_zero(const char *szDisk, int partNum)
{
    if (partNum <= 0 || !szDisk) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    char part[128];
    if (disk_device_partition_path_get(szDisk, partNum, part, sizeof part) != 0) return -1;
    return vemo::RunCommand({"/sbin/mdadm", "--zero-superblock", part}) == 0 ? 0 : -1;
}
