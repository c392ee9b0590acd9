/*
 * Translates the program's command codes into ATA register values and provides the checksum used
 * on the pages that come back. AtaCommandRegs sends nothing; an interface function takes the
 * filled structure and issues the command. An unknown code gives false and leaves *out unwritten.
 */
#include "vemo_smart_commands.h"

#include "vemo_smart.h"

namespace vemo::smart {

bool AtaCommandRegs(int command, const void *buf, AtaCommand *out)
{
    switch (command) {
    case SMART_CMD_ENABLE:
        *out = {0xB0, 0xD8, 1, 0, false, true};
        return true;
    case SMART_CMD_READ_VALUES:
        *out = {0xB0, 0xD0, 0, 1, true, true};
        return true;
    case SMART_CMD_READ_THRESHOLDS:
        *out = {0xB0, 0xD1, 1, 1, true, true};
        return true;
    case SMART_CMD_READ_LOG:
        *out = {0xB0, 0xD5, 6, 1, true, true};
        return true;
    case SMART_CMD_CHECK_POWER_MODE:
        *out = {0xE5, 0, 0, 0, false, false};
        return true;
    case SMART_CMD_IDLE:
        // The idle timer value is the first byte of buf and goes out as the sector count, so this
        // command cannot do without a buffer.
        if (!buf) return false;
        *out = {0xE3, 0, 0, *static_cast<const uint8_t *>(buf), false, false};
        return true;
    case SMART_CMD_STANDBY_NOW:
        *out = {0xE0, 0, 0, 0, false, false};
        return true;
    case SMART_CMD_IDENTIFY:
        *out = {0xEC, 0, 0, 1, true, false};
        return true;
    case SMART_CMD_PIDENTIFY:
        *out = {0xA1, 0, 0, 1, true, false};
        return true;
    default:
        return false;
    }
}

// Adds the page modulo 256. The last byte of a checksummed page brings the total to 0: if the
// others add up to 0x1F0, it is 0x10 and the sum wraps to 0.
uint8_t PageSum(const void *page)
{
    const uint8_t *p = static_cast<const uint8_t *>(page);
    uint8_t sum = 0;
    for (int i = 0; i < SMART_PAGE_SIZE; i++) sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

}  // namespace vemo::smart

// The pages keep the ATA standard's layout on every target.
static_assert(sizeof(SMART_ATTRIBUTE) == 12);
static_assert(sizeof(SMART_VALUES) == SMART_PAGE_SIZE);
static_assert(sizeof(SMART_THRESHOLD) == 12);
static_assert(sizeof(SMART_THRESHOLDS) == SMART_PAGE_SIZE);
