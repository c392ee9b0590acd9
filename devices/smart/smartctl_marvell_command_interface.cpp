#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "platform/smart_transport.h"
#include "private/vemo_log.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

namespace {

// {u32 in length, u32 out length, command bytes}.
constexpr uint32_t kDataLen = 540;

}  // namespace

// Through the vendor pass-through of the Marvell SoC SATA driver: command
// 0x0C with the ATA registers at bytes 6 to 9; the answer comes back from
// byte 6 on.
extern "C" int smartctl_marvell_command_interface(int fd, int command, void *pBuf)
{
    if (command == SMART_CMD_PROBE) {
        if (vemo::platform::ScsiIoctlSendCommand(fd, nullptr) == 0 || errno == EINVAL) return 0;
        VEMO_LOG("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    vemo::smart::AtaCommand regs;
    if (!vemo::smart::AtaCommandRegs(command, pBuf, &regs)) return -1;
    if (!pBuf && (regs.data || command == SMART_CMD_CHECK_POWER_MODE)) return -1;

    uint8_t request[8 + kDataLen] = {};
    const uint32_t len = kDataLen;
    memcpy(request, &len, sizeof len);
    memcpy(request + 4, &len, sizeof len);
    uint8_t *data = request + 8;
    data[0] = 0x0C;
    data[4] = 6;
    data[6] = regs.command;
    data[7] = regs.sector;
    data[8] = regs.feature;
    data[9] = regs.count;
    if (vemo::platform::ScsiIoctlSendCommand(fd, request) != 0) {
        VEMO_LOG("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    if (command == SMART_CMD_CHECK_POWER_MODE) *static_cast<uint8_t *>(pBuf) = data[9];
    else if (regs.data) memcpy(pBuf, data + 6, SMART_PAGE_SIZE);
    return 0;
}
