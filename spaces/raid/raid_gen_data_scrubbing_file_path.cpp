// raid_gen_data_scrubbing_file_path: the marker of a volume's data scrubbing.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Flattens a volume path into one hidden file name in the root folder, with dots for slashes:
// "/dev/vg1/volume_1" becomes "/.scrubbing.vg1.volume_1".
extern "C" int raid_gen_data_scrubbing_file_path(const char *szVolPath, char *szBuf, size_t cbBuf)
try {
    if (!VEMO_ARG_OK(NULL != szVolPath && NULL != szBuf, 0)) return -1;
    std::string path = "/.scrubbing";
    bool any = false;
    const std::string vol = szVolPath;
    size_t pos = 0;
    // The last part ends at the string's end, which moves pos one past the size and stops the
    // loop.
    while (pos <= vol.size()) {
        size_t slash = vol.find('/', pos);
        if (slash == std::string::npos) slash = vol.size();
        const std::string part = vol.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) continue;
        // Only a leading "dev" is dropped; a later part of that name is kept.
        if (!any && part == "dev") {
            any = true;
            continue;
        }
        any = true;
        path += "." + part;
    }
    if (!any) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // An equal size is refused too, because the ending zero needs a byte.
    if (path.size() >= cbBuf) {
        VEMO_LOG("buffer too small for %s", path.c_str());
        return -1;
    }
    memcpy(szBuf, path.c_str(), path.size() + 1);
    return 0;
}
VEMO_GUARD_END(-1)
