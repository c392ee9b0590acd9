// ShareFTypeGetFromConf: the public access type from "guest ok" and
// "writeable".
#include <cstddef>
#include <cstring>

#include "private/vemo_log.h"
#include "vemo_share.h"

// Maps the two settings by exact, case-sensitive comparison with "yes" and "no". Guest "no" with
// writeable "yes" has no type here and ends in -1 with VLIBERR_UNEXPECTED, as does another
// spelling such as "Yes".
extern "C" int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable)
{
    if (!VEMO_ARG_OK(NULL != szGuestOk && NULL != szWriteable, 0)) return -1;
    bool guest = std::strcmp(szGuestOk, "yes") == 0;
    bool writeable = std::strcmp(szWriteable, "yes") == 0;
    if (guest && writeable) return VEMO_SHARE_FTYPE_RW;
    if (guest && std::strcmp(szWriteable, "no") == 0) return VEMO_SHARE_FTYPE_RO;
    if (std::strcmp(szGuestOk, "no") == 0 && std::strcmp(szWriteable, "no") == 0) return VEMO_SHARE_FTYPE_NONE;
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}
