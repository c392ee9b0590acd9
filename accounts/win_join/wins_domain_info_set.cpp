// wins_domain_info_set: stores a formatted value in private/domain_info.
#include <stdarg.h>
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vlibc_file.h"

// Formats the value in printf style and stores it under the key, returning 0 on success.
extern "C" int wins_domain_info_set(const char *szKey, const char *szValueFmt, ...)
{
    if (!VEMO_ARG_OK(((void *)0) != szKey, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szValueFmt, 0)) return -1;
    char value[1024];
    va_list ap;
    va_start(ap, szValueFmt);
    // Longer text is cut to 1023 characters and still stored, as vsnprintf reports an error only
    // below 0.
    int n = vsnprintf(value, sizeof value, szValueFmt, ap);
    va_end(ap);
    if (n < 0) {
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    }
    return VLIBCFileSetKeyValue(vemo::domain::kDomainInfo, szKey, value, NULL) == 1 ? 0 : -1;
}
