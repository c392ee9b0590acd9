// ConfigUpdateGetOrgInfo: the old build and small-fix numbers of the system
// being upgraded, and the code of the requested boot event.
#include <stdint.h>
#include <string.h>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "updater/migration/config_update.h"
#include "vlibc_file.h"

namespace {

const struct {
    const char *name;
    ConfigUpdateEvent event;
} kEvents[] = {
    {"before_service_start", CONFIG_UPDATE_BEFORE_SERVICE_START},
    {"before_network_start", CONFIG_UPDATE_BEFORE_NETWORK_START},
    {"before_space_assemble", CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
    {"before_razor_start", CONFIG_UPDATE_BEFORE_RAZOR_START},
    {"all", CONFIG_UPDATE_ALL},
};

// A number of the version file: its leading digits (what follows them is
// ignored), at most 4294967295, kept as the record's 32-bit word; no
// leading digit (a sign, a blank, an empty value) is no number.
bool ParseNumber(const char *text, int *out)
{
    uint64_t v = 0;
    if (!vemo::ParseLeadingDecimal(text, UINT32_MAX, v)) return false;
    *out = static_cast<int>(static_cast<uint32_t>(v));
    return true;
}

}  // namespace

extern "C" int ConfigUpdateGetOrgInfo(const char *szVersionFile, const char *szEvent, ConfigUpdateOrgInfo *pInfo)
{
    if (!szVersionFile || !szEvent || !pInfo) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    bool known = false;
    for (auto &e : kEvents) {
        if (strcmp(szEvent, e.name) == 0) {
            pInfo->event = e.event;
            known = true;
            break;
        }
    }
    if (!known) {
        VEMO_LOG("bad parameters: %s", szEvent);
        return -1;
    }

    char value[64] = "";
    if (VLIBCFileGetKeyValue(szVersionFile, "buildnumber", value, sizeof value, 0) <= 0) {
        VEMO_LOG("failed to get buildnumber from %s", szVersionFile);
        return -1;
    }
    int build = 0;
    if (!ParseNumber(value, &build) || build == 0) {
        VEMO_LOG("bad original version number: %s, event: %s", value, szEvent);
        return -1;
    }
    pInfo->build = build;

    int smallfix = -1;
    if (VLIBCFileGetKeyValue(szVersionFile, "smallfixnumber", value, sizeof value, 0) > 0 &&
        !ParseNumber(value, &smallfix)) {
        VEMO_LOG("bad original version number: %s, event: %s", value, szEvent);
        return -1;
    }
    pInfo->smallfix = smallfix;

    VEMO_LOG("Original info before upgrade, vosversion: %u, smallfixnumber: %d, event: %s",
             static_cast<unsigned int>(pInfo->build), pInfo->smallfix, szEvent);
    return 0;
}
