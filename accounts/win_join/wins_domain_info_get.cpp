// wins_domain_info_get: one key of private/domain_info.
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vlibc_file.h"

// Looks one key up in the domain info file; szValue is emptied first.
extern "C" int wins_domain_info_get(const char *szKey, char *szValue, size_t cbValue)
{
    if (!VEMO_ARG_OK(((void *)0) != szKey, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szValue, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbValue, cbValue)) return -1;
    szValue[0] = '\0';
    int got = VLIBCFileGetKeyValue(vemo::domain::kDomainInfo, szKey, szValue, cbValue, 0);
    if (got < 0) return -1;
    // Reader results 0 and 1 both give 0, and 5 gives 4.
    return got == 0 ? 0 : got - 1;
}
