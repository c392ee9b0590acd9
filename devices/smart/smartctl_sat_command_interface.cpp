#include <scsi/sg.h>
#include <stdint.h>
#include <string.h>

#include "platform/smart_transport.h"
#include "private/vemo_log.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

namespace {

constexpr int kProtocolNonData = 3;
constexpr int kProtocolPioDataIn = 4;
constexpr uint8_t kDriverSense = 0x08;

}  // namespace

// Through the SCSI/ATA Translation: ATA PASS-THROUGH (16) over SG_IO.
extern "C" int smartctl_sat_command_interface(int fd, int command, void *pBuf)
{
    if (command == SMART_CMD_PROBE) return 0;
    vemo::smart::AtaCommand regs;
    if (command == SMART_CMD_IDLE || !vemo::smart::AtaCommandRegs(command, pBuf, &regs)) {
        VEMO_LOG("unknown command:%d \n", command);
        return -1;
    }
    if (!pBuf && (regs.data || command == SMART_CMD_CHECK_POWER_MODE)) return -1;

    uint8_t cdb[16] = {};
    cdb[0] = 0x85;
    cdb[1] = static_cast<uint8_t>((regs.data ? kProtocolPioDataIn : kProtocolNonData) * 2);
    cdb[2] = 0x0C;
    if (regs.data) cdb[2] |= 0x02;                              // transfer length in the sector count
    if (command == SMART_CMD_CHECK_POWER_MODE) cdb[2] |= 0x20;  // return the registers
    cdb[4] = regs.feature;
    cdb[6] = regs.count;
    cdb[8] = regs.sector;
    if (regs.smart) {
        cdb[10] = 0x4F;
        cdb[12] = 0xC2;
    }
    cdb[14] = regs.command;

    uint8_t sense[32] = {};
    sg_io_hdr_t hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.interface_id = 'S';
    hdr.cmd_len = sizeof cdb;
    hdr.cmdp = cdb;
    hdr.mx_sb_len = sizeof sense;
    hdr.sbp = sense;
    hdr.timeout = 20000;
    if (regs.data) {
        memset(pBuf, 0, SMART_PAGE_SIZE);
        hdr.dxfer_direction = SG_DXFER_FROM_DEV;
        hdr.dxfer_len = SMART_PAGE_SIZE;
        hdr.dxferp = pBuf;
    } else {
        hdr.dxfer_direction = SG_DXFER_NONE;
    }
    if (vemo::platform::SgIo(fd, &hdr) != 0) {
        VEMO_LOG("sat ioctl HDIO_DRIVE_CMD error \n");
        return -1;
    }
    // A command the device or the translation refused comes back through
    // the status, not the ioctl; only CHECK POWER MODE asks for a check
    // condition (it carries the registers).
    if (hdr.host_status != 0 || (hdr.driver_status & ~kDriverSense) != 0 ||
        (command != SMART_CMD_CHECK_POWER_MODE && hdr.status != 0)) {
        VEMO_LOG("sat ioctl HDIO_DRIVE_CMD error \n");
        return -1;
    }
    if (command == SMART_CMD_CHECK_POWER_MODE && hdr.sb_len_wr > 13) *static_cast<uint8_t *>(pBuf) = sense[13];
    return 0;
}
