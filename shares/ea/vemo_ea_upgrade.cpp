// VEMOEAUpgrade: converts one stream of a file from the old per-file layout.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_upgrade.h"

extern "C" int VEMOEAUpgrade(const char *szPath, const char *szStream)
{
    if (!szPath || !szStream) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (strcmp(szStream, VEMO_EA_STREAM_NAME) == 0) return EAUpgradeEAStream(szPath);
    if (strcmp(szStream, VEMO_EA_RESOURCE_NAME) == 0) return EAUpgradeResource(szPath);
    if (strncmp(szStream, "VEMO", 4) == 0) return EAUpgradeName(szStream, szPath);
    VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    return -1;
}
