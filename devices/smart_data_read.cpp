/*
 * Fills the caller's buffers with the SMART values of a disk and, on request, its thresholds. It
 * opens the disk, picks the command interface and reads the values; if that fails it enables SMART
 * and tries once more. The thresholds come last, so a failure there returns -1 with the values
 * already filled in.
 */
#include <fcntl.h>
#include <syslog.h>

#include "private/vemo_fd.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

#define SMART_LOG(fmt, ...) syslog(LOG_ERR, "%s(%d) " fmt, "SmartDataRead", __LINE__, ##__VA_ARGS__)

namespace {

// The attribute values through the disk's interface. The 16-bit fields are
// little-endian as on every target, so nothing is swapped.
int SmartReadValues(SMART_COMMAND_INTERFACE iface, int fd, void *pValues)
{
    if (iface == smartctl_scsi_command_interface) return -1;
    return iface(fd, SMART_CMD_READ_VALUES, pValues);
}

}  // namespace

extern "C" int SmartDataRead(const char *szDevPath, void *pValues, void *pThresholds)
{
    if (!szDevPath || !pValues) {
        SMART_LOG("Bad parameter");
        return -1;
    }
    vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        SMART_LOG("open device %s fail", szDevPath);
        return -1;
    }
    SMART_COMMAND_INTERFACE iface = smartctl_command_interface_get(szDevPath);
    if (SmartReadValues(iface, fd.get(), pValues) != 0) {
        // The first read can fail just because SMART is off, so a failure is final only after
        // enabling and a second read.
        if (smartctl_enable(szDevPath, fd.get()) != 0) {
            SMART_LOG("enable smart %s fail", szDevPath);
            return -1;
        }
        if (SmartReadValues(iface, fd.get(), pValues) != 0) {
            SMART_LOG("read value %s fail", szDevPath);
            return -1;
        }
    }
    if (pThresholds) {
        // The bytes of a valid SMART page add up to zero with its checksum, so any other sum
        // rejects the page.
        if (iface == smartctl_scsi_command_interface ||
            iface(fd.get(), SMART_CMD_READ_THRESHOLDS, pThresholds) != 0 ||
            vemo::smart::PageSum(pThresholds) != 0) {
            SMART_LOG("read threshhold %s fail", szDevPath);
            return -1;
        }
    }
    return 0;
}
