// raid_info_get: reads one md array into a new record.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "vemo_by_name_allowed.h"
#include "platform/md_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_level.h"
#include "vemo_raid_sysfs.h"
#include "vlibc_error.h"

namespace {

// Steps 6 to 10 on the open device; 0 or -1 (logged).
int Fill(int fd, const RAID_ARRAY_INFO &ai, RAID_INFO *info)
{
    if (raid_ioctl_size(fd, &info->ullSize) != 0) {
        VEMO_LOG("Failed to ioctl for raid size, errno=0X%X", VLIBCErrorStateCode());
        return -1;
    }
    // Members of these levels may differ in size, so no single member size is recorded.
    if (info->level == RAID_LEVEL_0 || info->level == RAID_LEVEL_LINEAR) {
        info->ullMemberSize = 0;
    } else {
        const int64_t field = ai.size;
        uint64_t kib;
        // The driver's size field is too narrow for large members. It is used for version 0
        // metadata, or when the array is below the limit and the field is not 0; otherwise sysfs
        // is asked, where 2048 sectors give 1024 KiB.
        if (ai.majorVersion == 0 || (info->ullSize < 0xFFFFFFFFULL && field != 0)) kib = static_cast<uint64_t>(field);
        else kib = raid_component_size_get(fd) / 2;
        info->ullMemberSize = kib * 1024;
    }
    // The list has to be read before the status, which is worked out from the states of its
    // members.
    if (raid_disk_list_get(info->szPath, &info->pDisks) != 0) {
        VEMO_LOG("Failed to get disk list for /dev/md%d, errno=0X%X", info->mdNum, VLIBCErrorStateCode());
        return -1;
    }
    if (raid_rebuild_status_get(fd, &info->sync) != 0) {
        VEMO_LOG("Failed to get rebuild status for /dev/md%d, errno=0X%X", info->mdNum, VLIBCErrorStateCode());
        return -1;
    }
    int status = 0;
    // In RAID10 it matters which members are lost and not only how many, so the count used for
    // other levels cannot decide it. The test is on md's own level number, not on the converted
    // one.
    const int rc = ai.level == 10 ? raid_ioctl_status(fd, &status) : raid_decide_status(&ai, info->pDisks, &status);
    if (rc != 0) {
        VEMO_LOG("Failed to decide raid status for /dev/md%d, errno=0X%X", info->mdNum, VLIBCErrorStateCode());
        return -1;
    }
    info->status = status;
    return 0;
}

}  // namespace

namespace vemo::raid {

// Returns 1 with a record that the caller frees with raid_info_free, 0 when the node has no array
// behind it, and -1 on failure; *ppInfo is written only for 1. The last two arguments may be null.
int ArrayRead(const char *szMdPath, RAID_INFO **ppInfo, uint64_t *nodeBytes, bool *measured)
{
    // Cleared before the first return, so the caller can read it after a failure too.
    if (measured) *measured = false;
    if (!VEMO_ARG_OK(NULL != szMdPath && NULL != ppInfo, 0)) return -1;
    const int md = vemo::raid::MdNumber(szMdPath);
    if (md < 0) {
        VEMO_LOG("invalide path %s, errno=%m", szMdPath);
        VEMO_SET_ERR(0xBE00);
        return -1;
    }
    // The array's information, size and sync state and its member list
    // from one reading of its sysfs folder.
    const vemo::platform::MdSysfsReading reading;
    RAID_INFO *info = raid_info_alloc();
    if (!info) {
        VEMO_LOG("Failed to calloc, errno=%m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    info->mdNum = md;
    // snprintf returns the length it needed, so a result as large as the field means the path was
    // cut.
    if (snprintf(info->szPath, sizeof info->szPath, "%s", szMdPath) >= static_cast<int>(sizeof info->szPath)) {
        VEMO_LOG("invalide path %s, errno=%m", szMdPath);
        VEMO_SET_ERR(0xBE00);
        raid_info_free(info);
        return -1;
    }
    // A node that is no link names its array's sysfs folder itself; a link
    // is followed as before, and the kernel tells the name it leads to.
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(szMdPath, O_RDONLY | O_NOFOLLOW));
    if (fd.valid()) vemo::platform::MdSysfsNodeOpened(fd.get(), szMdPath);
    else if (errno == ELOOP) fd.reset(vemo::spaces::DeviceOpen(szMdPath, O_RDONLY));
    if (fd.get() < 0) {
        VEMO_LOG("Failed to open %s, errno=%m", szMdPath);
        VEMO_SET_ERR(VLIBERR_OPEN);
        raid_info_free(info);
        return -1;
    }
    RAID_ARRAY_INFO ai{};
    if (raid_ioctl_info(fd.get(), &ai) != 0) {
        // The code is saved before the record is freed, so the cleanup cannot change it.
        const int code = VLIBCErrorStateCode();
        raid_info_free(info);
        // A node without a running array is an ordinary answer, so it is not logged.
        if (code == VLIBERR_NO_DEVICE) return 0;
        VEMO_LOG("Failed to ioctl for raid status, errno=0X%X", code);
        return -1;
    }
    info->sbMajor = ai.majorVersion;
    info->sbMinor = ai.minorVersion;
    info->level = vemo::raid::LevelBit(ai.level);
    // An unknown level is only logged here; the status step in Fill then rejects it, and the call
    // ends with -1.
    if (!info->level) VEMO_LOG("Not supported RAID level: %d", ai.level);
    info->raidDisks = ai.raidDisks;
    info->activeDisks = ai.activeDisks;
    info->spareDisks = ai.spareDisks;
    // Fill may have attached members before it failed, and raid_info_free releases those as well.
    if (Fill(fd.get(), ai, info) != 0) {
        raid_info_free(info);
        return -1;
    }
    // Failing to measure the node does not fail the call; it shows only in measured.
    if (nodeBytes && measured) *measured = vemo::platform::MdNodeSize64(fd.get(), nodeBytes) == 0;
    *ppInfo = info;
    return 1;
}

}  // namespace vemo::raid

extern "C" int raid_info_get(const char *szMdPath, RAID_INFO **ppInfo)
{
    // The null pointers leave out the measuring of the node.
    return vemo::raid::ArrayRead(szMdPath, ppInfo, nullptr, nullptr);
}
