/*
 * Builds a record for the disk behind a disk or partition path: its place, device path, model,
 * size and temperature. The record is allocated first and filled step by step, and it reaches the
 * caller only at the end, with a return of 1. A return of 0 means there is no medium or device
 * behind the node, and -1 is an error; in both cases *ppInfo is not touched. The caller frees the
 * record with disk_info_free.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

extern "C" int disk_info_get(const char *szPath, DISK_INFO **ppInfo)
{
    if (!szPath || !ppInfo) {
        VEMO_LOG("bad paramters");
        return -1;
    }
    DISK_INFO *info = static_cast<DISK_INFO *>(calloc(1, sizeof(DISK_INFO)));
    if (!info) {
        VEMO_LOG("Failed to calloc for %s, errno=%m", szPath);
        return -1;
    }
    // Each early return after the allocation goes through here, or the record would leak.
    auto fail = [&](int rc) {
        free(info);
        return rc;
    };
    if (disk_path_parse(szPath, &info->pathInfo) != 0) {
        VEMO_LOG("Failed to parse disk path %s", szPath);
        return fail(-1);
    }

    char disk[128] = "";
    // A partition is described by its whole disk: sda3 is cut to sda and becomes /dev/sda.
    if (disk_partition_num_remove(szPath, disk, sizeof disk) != 0) return fail(-1);
    const std::string dev = strncmp(disk, "/dev", 4) == 0 ? disk : std::string("/dev/") + disk;
    // The path is kept in the record: one that does not fit would name
    // another disk.
    if (dev.size() >= sizeof info->szDevPath) {
        VEMO_LOG("disk path %s is too long", dev.c_str());
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return fail(-1);
    }
    const char *devPath = dev.c_str();

    vemo::UniqueFd fd(open(devPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        // ENXIO means the node exists but no device answers, which is not logged as an error.
        if (errno == ENXIO) return fail(0);
        VEMO_LOG("Failed to open %s, errno=%m", devPath);
        return fail(-1);
    }
    uint64_t bytes = 0;
    if (vemo::platform::BlockDeviceSize64(fd.get(), &bytes) != 0) {
        VEMO_LOG("Failed to ioctl %s, errno=%m", devPath);
        return fail(-1);
    }
    fd.reset();

    snprintf(info->szDevPath, sizeof info->szDevPath, "%s", devPath);
    // A missing model is no failure: the record is still returned, with an empty model.
    if (disk_lnx_disk_get_model(devPath, info->szModel, sizeof info->szModel) != 0) info->szModel[0] = '\0';
    // Rounds down to whole 512-byte sectors, so 1000 bytes would count as 512.
    info->ullSize = bytes & ~static_cast<uint64_t>(511);
    info->temperature = disk_temperature_get(devPath);
    *ppInfo = info;
    return 1;
}
