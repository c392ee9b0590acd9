// Checks a writer's pair format: "%s", then '=', then "%s", then a newline.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileCheckFormat(const char *szFormat)
{
    if (!szFormat) return 1;
    const char *key = strstr(szFormat, "%s");
    const char *equal = key ? strchr(key + 2, '=') : nullptr;
    const char *value = equal ? strstr(equal + 1, "%s") : nullptr;
    if (!value || !strchr(value + 2, '\n')) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return 0;
    }
    return 1;
}
