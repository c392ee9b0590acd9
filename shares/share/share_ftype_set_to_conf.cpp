// ShareFTypeSetToConf: "guest ok" and "writeable" of a public access type.
#include <cstddef>
#include <cstdio>

#include "private/vemo_log.h"
#include "vemo_share.h"

// Turns the type bits into a pair of "yes" or "no" texts, the reverse of ShareFTypeGetFromConf.
// The buffers are written only once the type is known, so a failed call leaves them as they were.
extern "C" int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable)
{
    if (!VEMO_ARG_OK(NULL != szGuestOk && NULL != szWriteable, 0)) return -1;
    if (!VEMO_ARG_OK(0 < fType, fType)) return -1;
    // Room for "yes" and its NUL: 4 bytes.
    if (!VEMO_ARG_OK(3 < cbGuestOk && 3 < cbWriteable, cbGuestOk)) return -1;
    const char *guest, *writeable;
    // With several bits set, NONE wins over RW, and RW over RO.
    if (fType & VEMO_SHARE_FTYPE_NONE) {
        guest = "no";
        writeable = "no";
    } else if (fType & VEMO_SHARE_FTYPE_RW) {
        guest = "yes";
        writeable = "yes";
    } else if (fType & VEMO_SHARE_FTYPE_RO) {
        guest = "yes";
        writeable = "no";
    } else {
        VEMO_SET_ERR(VLIBERR_SHARE_ACCESS_TYPE);
        return -1;
    }
    std::snprintf(szGuestOk, static_cast<size_t>(cbGuestOk), "%s", guest);
    std::snprintf(szWriteable, static_cast<size_t>(cbWriteable), "%s", writeable);
    return 0;
}
