/*
 * Switches SMART on for an open disk, by the route its command interface dictates. The SCSI
 * interface needs a mode page read, edited and written back, while the others take a single enable
 * command.
 */
#include <stdint.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_smart.h"

namespace {

// Turns the informational exceptions mode page to "report on request"
// through the SCSI interface.
int ScsiSmartEnable(int fd)
{
    uint8_t current[SMART_PAGE_SIZE] = {};
    uint8_t changeable[SMART_PAGE_SIZE] = {};
    if (smartctl_scsi_command_interface(fd, SCSI_MOD_SENSE_CURRENT, current) != 0) {
        VEMO_LOG("sas_command_interface SCSI_MOD_SENSE_CURRENT failed.");
        return -1;
    }
    if (smartctl_scsi_command_interface(fd, SCSI_MOD_SENSE_CHANGABLE, changeable) != 0) {
        VEMO_LOG("sas_command_interface SCSI_MOD_SENSE_CHANGABLE failed.");
        return -1;
    }
    uint8_t page[SMART_PAGE_SIZE] = {};
    memcpy(page, current, 64);
    page[2] &= static_cast<uint8_t>(~0x10);
    // Byte 3 of the 4-byte header is the length of the block descriptors: with 8 bytes of them the
    // page starts at offset 12.
    const size_t at = 4 + static_cast<size_t>(page[3]);  // after the block descriptors
    uint8_t *p = page + at;
    const uint8_t *cur = current + at;
    const uint8_t *chg = changeable + at;
    p[2] = 0x10;  // exceptions reported, not disabled
    p[3] = 6;     // report on request
    memset(p + 4, 0, 7);
    p[11] = 1;
    // A nonzero mask keeps just the changeable bits of the wanted value, so a mask of 0x08 turns
    // 0x10 into 0.
    if (chg[2] != 0) p[2] &= chg[2];
    else p[2] = cur[2];
    // A field the device reports as fixed goes back with its current value, because a device may
    // reject a MODE SELECT that alters it.
    for (int i = 3; i <= 11; i++)
        if (chg[i] == 0) p[i] = cur[i];
    if (smartctl_scsi_command_interface(fd, SCSI_MODE_SELECT, page) != 0) {
        VEMO_LOG("sas_command_interface SCSI_MODE_SELECT failed.");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int smartctl_enable(const char *szDevPath, int fd)
{
    SMART_COMMAND_INTERFACE iface = smartctl_command_interface_get(szDevPath);
    if (iface == smartctl_scsi_command_interface) {
        if (ScsiSmartEnable(fd) != 0) {
            VEMO_LOG("ScsiSmartEnable failed.");
            return -1;
        }
        return 0;
    }
    if (iface(fd, SMART_CMD_ENABLE, nullptr) != 0) {
        VEMO_LOG("AtaSmartEnable failed.");
        return -1;
    }
    return 0;
}
