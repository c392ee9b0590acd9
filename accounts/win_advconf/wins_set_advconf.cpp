// wins_set_advconf: writes the share or domain options (or both) into the
// [global] section of smbinfo.conf, keeping the keys they do not touch.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_win_advconf.h"
#include "vlibc_file.h"

namespace {

// Reads the present [global] map, lays the chosen options over it and writes the result through a
// temporary file. The setters change only the map, so when one of them fails the configuration
// file has not been touched.
constexpr char kLineFormat[] = "    %s=%s\n";

}  // namespace

extern "C" int wins_set_advconf(VEMO_WIN_ADVCONF conf, int part)
try {
    SzHash *global = VLIBCSzHashAlloc(1024);
    if (!global) return -1;
    int ret = -1;
    // The section is written from this map, so it has to be loaded before the setters add to it.
    if (VLIBCFileGetSection(VEMO_SMBINFO_CONF, "global", &global) < 0) {
        VEMO_LOG("Failed to read %s", VEMO_SMBINFO_CONF);
    } else if (part != VEMO_WIN_ADVCONF_SHARE && part != VEMO_WIN_ADVCONF_DOMAIN && part != VEMO_WIN_ADVCONF_ALL) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else if ((part & VEMO_WIN_ADVCONF_DOMAIN) && wins_advconf_domain_set(&conf, &global) != 0) {
    } else if ((part & VEMO_WIN_ADVCONF_SHARE) && wins_advconf_share_set(&conf, &global) != 0) {
    } else {
        // The map pointer is captured by value, so the lambda must be made after the setters,
        // which receive &global and could replace it.
        auto write = [global](vemo::RewriteStreams &s) {
            if (!s.Write("\n")) return vemo::REWRITE_FAIL;
            if (VLIBCSzHash2File(s.out, "global", global, kLineFormat) != 0) return vemo::REWRITE_FAIL;
            return vemo::REWRITE_COMMIT;
        };
        vemo::RewriteOptions options;
        options.temp_path = VEMO_SMBINFO_CONF_TMP;
        // RewriteFile reports success as 1, this function as 0.
        ret = vemo::RewriteFile(VEMO_SMBINFO_CONF, write, options) == 1 ? 0 : -1;
    }
    VLIBCSzHashFree(global);
    return ret;
}
VEMO_GUARD_END(-1)
