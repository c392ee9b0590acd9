// UPDTMSysFormat: formats the eight-partition flash and lays out its
// partitions.
#include <errno.h>
#include <fcntl.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/flash/updt_msys.h"

// Checks the argument, opens the flash device and runs two steps on the one descriptor: a format
// over UPDT_MSYS_UNITS, then the partitioning with the caller's sizes. pUnits must hold exactly
// UPDT_MSYS_PARTITIONS entries, counted in units and not in bytes. The steps are not undone, so a
// failed partitioning returns -1 with the format already carried out.
extern "C" int UPDTMSysFormat(const uint32_t *pUnits, int nUnits)
{
    if (!pUnits || nUnits != UPDT_MSYS_PARTITIONS) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(open(UPDT_MSYS_DEVICE, O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("failed to open /dev/mtd0, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (vemo::platform::MtdFormat(fd.get(), UPDT_MSYS_UNITS) != 0) {
        VEMO_LOGF("failed to format, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    if (vemo::platform::MtdPartition(fd.get(), pUnits) != 0) {
        VEMO_LOGF("failed to partition, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
