// MigrateRemoveSmbMaxProtocol: removes the "max protocol" option from the
// [global] section of both smb.conf files.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// Loads the [global] section of a file into a hash, removes the option there and writes the
// section back. The entry point does this for the defaults file and then for the active one, and
// reports -1 if either fails.
int RemoveSmbMaxProtocol(const char *szPath)
{
    vemo::migrate::HashHolder hash(1024);
    if (!hash.p) {
        VEMO_LOG_ERRSTATE("Failed to alloc hash, (%m)");
        return -1;
    }
    // An empty result fails like an error, so an absent section is not taken for success.
    if (VLIBCFileGetSection(szPath, "global", &hash.p) <= 0) {
        VEMO_LOG_ERRSTATE("VLIBCFileGetSection(%s, %s) fail (%m)", szPath, "global");
        return -1;
    }
    // Without the option the file is not written at all, which makes a repeated run harmless.
    if (!VLIBCSzHashGetValue(hash.p, "max protocol")) return 0;
    if (!VLIBCSzHashRemoveKey(hash.p, "max protocol")) {
        VEMO_LOG_ERRSTATE("Fail to VLIBCSzHashRemoveKey(%s) for [%s = %s]", "max protocol", "smb2", szPath);
        return -1;
    }
    if (VLIBCFileSetSection(szPath, "global", "global", hash.p, "\t%s=%s\n") != 1) {
        VEMO_LOG_ERRSTATE("VLIBCFileSetSection(%s, %s) fail", szPath, "global");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int MigrateRemoveSmbMaxProtocol(void)
try {
    int ret = 0;
    if (RemoveSmbMaxProtocol("/usr/vemo/etc.defaults/smb.conf") < 0) ret = -1;
    // Runs even when the first file failed; ret keeps the earlier failure.
    if (RemoveSmbMaxProtocol("/usr/vemo/etc/smb.conf") < 0) ret = -1;
    return ret;
}
VEMO_GUARD_END(-1)
