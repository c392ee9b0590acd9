// VEMOShareSectionTypeGet: whether an smb.conf section is a reserved one.
#include <cstddef>

#include <strings.h>

#include "private/vemo_log.h"
#include "vemo_share.h"

#include <initializer_list>

extern "C" int VEMOShareSectionTypeGet(const char *szSection)
{
    if (!VEMO_ARG_OK(NULL != szSection, 0)) return -1;
    for (const char *reserved : {"global", "home", "printers"})
        if (strcasecmp(szSection, reserved) == 0) return 1;
    return 0;
}
