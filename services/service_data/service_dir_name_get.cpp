// service_dir_name_get: a service's data folder relative to a volume.
#include <cstddef>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_data.h"
#include "shares/vemo_servtable.h"
#include "vlibc_error.h"

// There are three outcomes: 0 with the name in szBuf, -1 on error, or a positive size when the
// buffer is too small. A caller that tests only for negative values would miss the last.
extern "C" int service_dir_name_get(const VEMO_SERVICE_SETTING *pServ, char *szBuf, int cbBuf)
try {
    if (!VEMO_ARG_OK(NULL != pServ && NULL != szBuf && cbBuf > 0, 0)) return -1;
    const std::string dir = vemo::servtable::DirName(*pServ);
    if (dir.empty()) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A name of 5 characters needs 6 bytes: with cbBuf 5 the result is 6 and szBuf is not written,
    // so the caller can retry with that size.
    if (dir.size() + 1 > static_cast<size_t>(cbBuf)) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return static_cast<int>(dir.size() + 1);
    }
    vemo::servtable::Copy(szBuf, static_cast<size_t>(cbBuf), dir);
    return 0;
}
VEMO_GUARD_END(-1)
