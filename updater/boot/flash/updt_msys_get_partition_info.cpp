// UPDTMSysGetPartitionInfo: the layout of the eight-partition flash as
// records of the FIS directory's form.
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/flash/updt_msys.h"

// Reads the layout from the device into a local array and turns it into one FIS record per
// partition, taking the names from the plan because the layout words carry only sizes and data
// lengths. No counts are passed, so both arrays must have UPDT_MSYS_PARTITIONS entries. pRecords
// is written only after the read succeeded.
extern "C" int UPDTMSysGetPartitionInfo(const PATCHINFO *pPlan, VEMOMTDFISRecord *pRecords)
{
    if (!pRecords || !pPlan) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(open(UPDT_MSYS_DEVICE, O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("fail to open /dev/mtd0, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    uint32_t words[2 * UPDT_MSYS_PARTITIONS] = {};
    if (vemo::platform::MtdReadLayout(fd.get(), words) != 0) {
        VEMO_LOGF("fail to get partition information, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    uint64_t base = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        VEMOMTDFISRecord &rec = pRecords[i];
        memset(&rec, 0, sizeof rec);
        const char *part = pPlan[i].part;
        // The copy stops one byte short of the field and the record was zeroed before, so the name
        // always ends in a zero byte; a row without a name leaves it empty.
        if (part) memcpy(rec.name, part, strnlen(part, sizeof rec.name - 1));
        rec.flash_base = htole32(static_cast<uint32_t>(base));
        rec.size = htole32(words[2 * i]);
        rec.data_length = htole32(words[2 * i + 1]);
        // The start is not read but summed: sizes 0x40000 and 0x100000 give the starts 0, 0x40000
        // and 0x140000.
        base += words[2 * i];
    }
    return 0;
}
