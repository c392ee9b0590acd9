// SzUPDTGetDeviceByName: the MTD device of a RedBoot partition name.
#include <strings.h>

#include "private/vemo_log.h"
#include "updater/boot/flash/updt_flash.h"

namespace {

// Maps a partition name to its device path by a linear, case-insensitive search of a constant
// table; an unknown or null name gives nullptr with the error set.
struct NameDevice {
    const char *name;
    const char *device;
};

// The null row ends the search loop and must stay last. Callers get pointers to these literals and
// must not free them.
const NameDevice kDevices[] = {
    {"RedBoot", "/dev/mtd0"},        {"zImage", "/dev/mtd1"},        {"rd.gz", "/dev/mtd2"}, {"vendor", "/dev/mtd3"},
    {"RedBoot Config", "/dev/mtd4"}, {"FIS Directory", "/dev/mtd5"}, {nullptr, nullptr},
};

}  // namespace

extern "C" const char *SzUPDTGetDeviceByName(const char *szName)
{
    if (!szName) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    for (const NameDevice *d = kDevices; d->name; d++)
        if (strcasecmp(d->name, szName) == 0) return d->device;
    VEMO_LOGF("unknown partition name [%s]", szName);
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return nullptr;
}
