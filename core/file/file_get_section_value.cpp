// Reads one value of one [section].
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

// Loads the whole section into a temporary map through VLIBCFileGetSection, looks the key up there
// and copies the value out. It returns 0 on success, not a length, and the caller's buffer is
// written only when the value fits with its NUL.
extern "C" int VLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue,
                                        size_t cbValue)
{
    if (!VEMO_ARG_OK(((void *)0) != szFile, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != szSection, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != szKey, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != szValue, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 < cbValue, cbValue)) {
        return -1;
    }
    SzHash *hash = VLIBCSzHashAlloc(1024);
    if (!hash) return -1;
    int ret = -1;
    int count = VLIBCFileGetSection(szFile, szSection, &hash);
    // A missing section and one without pairs both give an empty map, so they share this error. A
    // negative count keeps the error state as the section reader left it.
    if (count == 0) {
        VEMO_SET_ERR(VLIBERR_SECTION);
    } else if (count > 0) {
        const char *value = VLIBCSzHashGetValue(hash, szKey);
        if (!value) {
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        } else if (strlen(value) + 1 > cbValue) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        } else {
            memcpy(szValue, value, strlen(value) + 1);
            ret = 0;
        }
    }
    VLIBCSzHashFree(hash);
    return ret;
}
