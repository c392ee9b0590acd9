/*
 * Reads a disk's SMART attribute values and, if asked, its thresholds. SmartDataRead opens the
 * device, picks the command interface for it and tries the read at once; only when that fails does
 * it enable SMART and try a second time.
 */
#include <fcntl.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

namespace {

// The attribute values through the disk's interface. The 16-bit fields are
// little-endian as on every target, so nothing is swapped.
int SmartReadValues(SMART_COMMAND_INTERFACE iface, int fd, void *pValues)
{
    // No command is sent for a SCSI interface, so for such a disk both attempts fail and the call
    // ends in -1.
    if (iface == smartctl_scsi_command_interface) return -1;
    return iface(fd, SMART_CMD_READ_VALUES, pValues);
}

}  // namespace

extern "C" int SmartDataRead(const char *szDevPath, void *pValues, void *pThresholds)
{
    if (!szDevPath || !pValues) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) Bad parameter", __func__, __LINE__);
        return -1;
    }
    vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) open device %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }
    SMART_COMMAND_INTERFACE iface = smartctl_command_interface_get(szDevPath);
    if (SmartReadValues(iface, fd.get(), pValues) != 0) {
        if (smartctl_enable(szDevPath, fd.get()) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d) enable smart %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
        if (SmartReadValues(iface, fd.get(), pValues) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d) read value %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
    }
    // Thresholds are optional, but once requested they must succeed: a failure here returns -1
    // even though pValues has already been filled.
    if (pThresholds) {
        // The order matters: the checksum is taken only after the read has succeeded, and a
        // non-zero sum rejects the page.
        if (iface == smartctl_scsi_command_interface || iface(fd.get(), SMART_CMD_READ_THRESHOLDS, pThresholds) != 0 ||
            vemo::smart::PageSum(pThresholds) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d) read threshhold %s fail", __func__, __LINE__, szDevPath);
            return -1;
        }
    }
    return 0;
}
