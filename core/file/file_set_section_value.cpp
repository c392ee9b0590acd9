// Sets one key of an existing [section], rewriting the section.
#include "private/vemo_log.h"
#include "vlibc_file.h"

// Changes one key by loading the section's pairs into a hash, setting the key there and writing
// the whole section back through VLIBCFileSetSection. The section must already hold pairs. Returns
// 0 on success and -1 otherwise.
extern "C" int VLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                                        const char *szValue, const char *szFormat)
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
    if (!VEMO_ARG_OK(NULL != szFormat, 0)) {
        return -1;
    }
    SzHash *hash = VLIBCSzHashAlloc(1024);
    if (!hash) return -1;
    // Stays -1 until the section rewrite reports 1, so each failure past this point still reaches
    // the one free at the end.
    int ret = -1;
    int count = VLIBCFileGetSection(szFile, szSection, &hash);
    if (count == 0) {
        VEMO_SET_ERR(VLIBERR_SECTION);  // no such section, or one without pairs
    } else if (count > 0) {
        if (VLIBCSzHashSetValue(&hash, szKey, szValue) < 0) VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        else if (VLIBCFileSetSection(szFile, szSection, nullptr, hash, szFormat) == 1) ret = 0;
    }
    VLIBCSzHashFree(hash);
    return ret;
}
