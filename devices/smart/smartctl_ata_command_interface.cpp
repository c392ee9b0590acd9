/*
 * Carries one SMART or identify command to a disk: the register values come from AtaCommandRegs,
 * are laid out in a block for the driver, and the reply is copied from that same block. Failures
 * return -1 with the library error set.
 */
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "platform/smart_transport.h"
#include "private/vemo_log.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

// Through the drive-command ioctl: a 4-byte block {command, sector number,
// feature, sector count} followed by the data area.
extern "C" int smartctl_ata_command_interface(int fd, int command, void *pBuf)
{
    if (command == SMART_CMD_PROBE) {
        // The probe transfers no data; EINVAL counts as success along with 0.
        if (vemo::platform::HdioDriveCmd(fd, nullptr) == 0 || errno == EINVAL) return 0;
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    vemo::smart::AtaCommand regs;
    // IDLE is refused although the register table knows it; testing it first also means its buffer
    // is not read.
    if (command == SMART_CMD_IDLE || !vemo::smart::AtaCommandRegs(command, pBuf, &regs)) {
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    // A buffer is needed wherever something comes back, which includes the single byte of the
    // power mode.
    if (!pBuf && (regs.data || command == SMART_CMD_CHECK_POWER_MODE)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }

    uint8_t block[4 + SMART_PAGE_SIZE] = {};
    if (command == SMART_CMD_IDENTIFY || command == SMART_CMD_PIDENTIFY) {
        // A packet device (bit 15 of identity word 0) swaps the two commands.
        uint8_t identity[SMART_PAGE_SIZE] = {};
        // Word 0 is little-endian, so its bit 15 is 0x80 of identity[1]. If the identity cannot be
        // had, the table's command stands.
        if (vemo::platform::HdioGetIdentity(fd, identity) == 0 && (identity[1] & 0x80))
            regs.command = command == SMART_CMD_IDENTIFY ? 0xA1 : 0xEC;
    }
    block[0] = regs.command;
    block[1] = regs.sector;
    block[2] = regs.feature;
    block[3] = regs.count;
    if (vemo::platform::HdioDriveCmd(fd, block) != 0) {
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    // On return the driver has replaced the header with status, error and sector count; the power
    // mode is in the count, at index 2.
    if (command == SMART_CMD_CHECK_POWER_MODE) *static_cast<uint8_t *>(pBuf) = block[2];
    else if (regs.data) memcpy(pBuf, block + 4, SMART_PAGE_SIZE);
    return 0;
}
