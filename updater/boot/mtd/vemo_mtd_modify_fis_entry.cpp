// VEMOMTDModifyFISEntry: rewrites one entry of the RedBoot FIS directory (the
// storage kernel's request 'M' 23).
#include <errno.h>
#include <string.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/mtd/vemo_mtd.h"
#include "updater/boot/mtd/vemo_mtd_internal.h"

// Builds a bounded, zero-padded copy of the caller's entry and hands it to the kernel in one
// request on the FIS directory device. The entry is found by its name, so an empty name is refused
// before the device is opened.
extern "C" int VEMOMTDModifyFISEntry(const char *szDevice, const VEMOMTDFISEntry *pEntry)
{
    if (!szDevice || !pEntry || !pEntry->name[0]) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd = vemo::mtd::OpenDevice(VEMO_HERE, szDevice);
    if (!fd.valid()) return -1;
    // The zeros supply the NUL that the copy below leaves out: "zImage" copies 6 bytes and keeps
    // 10 zeros, and a 16-character name is cut to 15.
    vemo::platform::MtdFisEntry entry = {};
    // The name always ends within its 16 bytes.
    memcpy(entry.name, pEntry->name, strnlen(pEntry->name, sizeof entry.name - 1));
    entry.flash_base = pEntry->flash_base;
    entry.size = pEntry->size;
    entry.data_length = pEntry->data_length;
    if (vemo::platform::MtdSetFisEntry(fd.get(), entry) != 0) {
        VEMO_LOG("%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", __func__, szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
