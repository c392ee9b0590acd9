// GetIdxByName: the FIS directory record of a partition name.
#include <string.h>
#include <strings.h>

#include "private/vemo_log.h"
#include "updater/boot/flash/updt_flash.h"

// Searches the records in order and returns the index of the first whose name equals the given
// one, ignoring case, or -1 with the error set.
extern "C" int GetIdxByName(const char *szName, const VEMOMTDFISRecord *pRecords, int nRecords)
{
    if (!szName || !pRecords || nRecords < 0) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < nRecords; i++) {
        const char *name = pRecords[i].name;
        // A name may fill its field without a terminator. Comparing lengths first keeps "RedBoot"
        // from matching "RedBoot Config".
        size_t len = strnlen(name, sizeof pRecords[i].name);
        if (strlen(szName) == len && strncasecmp(name, szName, len) == 0) return i;
    }
    VEMO_LOGF("unknown partition name [%s]", szName);
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}
