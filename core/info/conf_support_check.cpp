// VLIBCConfSupportCheck: whether the box has a capability.
#include <strings.h>

#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int VLIBCConfSupportCheck(const char *szKey)
{
    if (!szKey) return 0;
    // Five bytes: a value longer than four characters reads as missing.
    char szValue[5];
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, szKey, szValue, sizeof szValue, 0) < 1) return 0;
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}
