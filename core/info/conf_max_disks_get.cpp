// VLIBCConfMaxDisksGet: the box's number of disk slots.
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

// Parses the leading decimal of the maxdisks setting; a missing key, a failed read or a value over
// 63 characters gives 0.
extern "C" int VLIBCConfMaxDisksGet(void)
{
    char szValue[64];
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, "maxdisks", szValue, sizeof szValue, 0) > 0)
        return vemo::LeadingDecimalOr0(szValue);
    VEMO_LOG("Failed to VLIBCFileGetKeyValue(%s,%s)", VLIBC_INFO_DEFAULTS_CONF, "maxdisks");
    return 0;
}
