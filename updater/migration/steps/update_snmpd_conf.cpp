// UpdateSnmpdConf: lets the local system query the SNMP daemon through a
// read-only community.
#include <errno.h>
#include <stdio.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

constexpr char kSnmpdConf[] = "/usr/vemo/etc/snmpd.conf";
// The read-only community for requests from localhost.
constexpr char kLocalCommunity[] = "tqrw";

}  // namespace

extern "C" int UpdateSnmpdConf(void)
try {
    const std::string line = std::string("rocommunity ") + kLocalCommunity + " localhost";
    bool on = VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "runsnmpd", "yes", 0) == 1;
    if (on) {
        // Already added by an earlier run: nothing to do.
        char szFound[128];
        if (VLIBCFileGetLine(kSnmpdConf, line.c_str(), szFound, sizeof szFound, 0) > 0 && line == szFound) return 0;
    }
    FILE *fp = fopen(kSnmpdConf, on ? "ae" : "we");
    if (!fp) {
        int err = errno;
        VEMO_LOG("fail to open [%s]! errno=%d/%m", kSnmpdConf, err);
        return -1;
    }
    bool written = fputs(((on ? "\n" : "") + line + "\n").c_str(), fp) >= 0;
    if (fclose(fp) != 0 || !written) {
        VEMO_LOG("fail to write [%s]! (%m)", kSnmpdConf);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
