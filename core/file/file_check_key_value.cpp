// Compares the value of one key with an expected text, ignoring case.
#include <strings.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szValue, int defaultValue)
{
    if (!szValue) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    char buf[512];
    int ret = VLIBCFileGetKeyValue(szFile, szKey, buf, sizeof(buf), 0);
    if (ret < 0) {
        VEMO_LOG_ERRSTATE("VLIBCFileGetKeyValue(%s) failed ", szFile ? szFile : "(null)");
        return 0;
    }
    if (ret == 0) return defaultValue;
    return strcasecmp(buf, szValue) == 0 ? 1 : 0;
}
