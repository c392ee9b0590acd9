// Replaces (and optionally renames) one [section] of a file.
#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName,
                                   const SzHash *pHash, const char *szFormat)
{
    if (!pHash) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return VLIBCFileModifySection(szFile, szSection, szNewName, pHash, 0x1, szFormat);
}
