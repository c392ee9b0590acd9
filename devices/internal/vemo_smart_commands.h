// The ATA registers of the S.M.A.R.T. command numbers, shared by the
// command interfaces.
#ifndef VEMO_PRIVATE_SMART_COMMANDS_H
#define VEMO_PRIVATE_SMART_COMMANDS_H

#include <stdint.h>

namespace vemo::smart {

struct AtaCommand {
    uint8_t command;
    uint8_t feature;
    uint8_t sector;  // sector number / LBA low
    uint8_t count;   // sector count
    bool data;       // 512 bytes come back into the caller's buffer
    bool smart;      // a SMART (0xB0) command: LBA mid/high carry 0x4F/0xC2
};

// The registers of command numbers 0 to 8 (the IDLE timer of command 5 is
// the first byte of `buf`, which may then not be NULL). false for every
// other number.
bool AtaCommandRegs(int command, const void *buf, AtaCommand *out);

// The byte sum of a 512-byte page (0 for a page with a valid checksum).
uint8_t PageSum(const void *page);

}  // namespace vemo::smart

#endif
