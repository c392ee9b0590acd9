// The opening steps shared by the MTD device functions.
#ifndef VEMO_UPDATER_VEMO_MTD_INTERNAL_H
#define VEMO_UPDATER_VEMO_MTD_INTERNAL_H

#include "private/vemo_log.h"
#include "platform/mtd_device.h"
#include "private/vemo_fd.h"

namespace vemo::mtd {

// Opens an MTD partition for reading and writing; on a failure logs
// "<func>(<line>): fail to open mtd device %s, errno = %d" and sets 0x0900.
vemo::UniqueFd OpenDevice(vemo::SourcePos pos, const char *szDevice);

// Reads the partition's facts; on a failure logs "<func>(<line>): Could not
// get MTD device info for %s, errno = %d", sets 0x8100 and returns false.
bool ReadInfo(vemo::SourcePos pos, int fd, const char *szDevice, vemo::platform::MtdInfo *info);

// OpenDevice and ReadInfo of a partition worked on whole: the open device,
// or an invalid one when either step failed (logged as above).
vemo::UniqueFd OpenWithInfo(vemo::SourcePos pos, const char *szDevice, vemo::platform::MtdInfo *info);

}  // namespace vemo::mtd

#endif
