// The port kind of a device name, from the port masks of the box.
#include "vemo_external.h"

#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "private/vemo_log.h"
#include "vlibc_file.h"

namespace {

constexpr const char *kDefaultsFile = "/etc.defaults/vemoinfo.conf";

// The masks, kept for the life of the process once usbportcfg was read.
struct PortMasks {
    unsigned long long usb = 0, esata = 0, internal = 0, cache = 0;
};
PortMasks gMasks;

// The value is parsed as hexadecimal: "f" sets bits 0 to 3, which stand for sda to sdd. pFound,
// which may be null, tells a missing key from a mask of 0.
unsigned long long ReadMask(const char *szKey, bool *pFound)
{
    char szValue[65];
    if (VLIBCFileGetKeyValue(kDefaultsFile, szKey, szValue, sizeof(szValue), 0) <= 0) {
        if (pFound) *pFound = false;
        return 0;
    }
    if (pFound) *pFound = true;
    return strtoull(szValue, nullptr, 16);
}

// Only usbportcfg is required. A missing key among the others gives mask 0, so no disk is of that
// kind. On failure gMasks is not changed.
bool LoadMasks()
{
    bool found = false;
    unsigned long long usb = ReadMask("usbportcfg", &found);
    if (!found) {
        VEMO_LOG("Get %s key from %s Error", "usbportcfg", kDefaultsFile);
        return false;
    }
    gMasks.usb = usb;
    gMasks.esata = ReadMask("esataportcfg", nullptr);
    gMasks.internal = ReadMask("internalportcfg", nullptr);
    gMasks.cache = ReadMask("cacheportcfg", nullptr);
    return true;
}

// True when `szName` is one whole item of the blank-separated listing.
bool ListHolds(const char *szList, const char *szName)
{
    std::string_view list(szList), name(szName);
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') ++i;
        size_t start = i;
        while (i < list.size() && list[i] != ' ') ++i;
        // Whole items are compared because a substring search would find "sda" inside "sdaa".
        if (i > start && list.substr(start, i - start) == name) return true;
    }
    return false;
}

}  // namespace

extern "C" DISK_PORT_TYPE external_disk_port_check_by_name(const char *szName)
{
    // A zero usb mask stands for "not loaded yet". The load comes before the name tests, so
    // without usbportcfg even an isd name is INVALID.
    if (gMasks.usb == 0 && !LoadMasks()) return DISK_PORT_TYPE_INVALID;
    if (!szName) return DISK_PORT_TYPE_INVALID;
    if (strncmp(szName, "isd", 3) == 0) return DISK_PORT_TYPE_ISD;
    if (strncmp(szName, "sd", 2) != 0 || szName[2] < 'a' || szName[2] > 'z') {
        VEMO_LOG_PRI(LOG_DEBUG, "expected sdx or /dev/sdx, not %s, not match any port type", szName);
        return DISK_PORT_TYPE_INVALID;
    }
    // The third letter selects the bit: sda is bit 0, sdc is bit 2 (0x4).
    unsigned long long bit = 1ULL << ((szName[2] - 'a') % 32);

    // The order of the tests decides when masks overlap: esata wins over internal, then usb, then
    // cache. Expansion-unit disks sit on esata ports, so the unit listing is consulted only here.
    // If it fails or lacks the name, the disk counts as plain esata.
    if (gMasks.esata & bit) {
        char szEunit[1024];
        if (external_disk_port_enum_eunit(0, szEunit, sizeof(szEunit)) == 0 && ListHolds(szEunit, szName))
            return DISK_PORT_TYPE_EUNIT;
        return DISK_PORT_TYPE_ESATA;
    }
    if (gMasks.internal & bit) return DISK_PORT_TYPE_INTERNAL;
    if (gMasks.usb & bit) return DISK_PORT_TYPE_USB;
    if (gMasks.cache & bit) return DISK_PORT_TYPE_CACHE;
    // A well-formed sd name that no mask covers is NONE, as opposed to INVALID for a name that is
    // not a disk's.
    return DISK_PORT_TYPE_NONE;
}
