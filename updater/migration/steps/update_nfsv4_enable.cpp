// UpdateNFSv4Enable: switches NFSv4 on where the NFS settings do not say.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

extern "C" int UpdateNFSv4Enable(void)
{
    static const char szFile[] = "/etc/nfs/vemo_nfs_conf";
    static const char szKey[] = "nfsv4_enable";
    if (!VLIBCFileExist(szFile)) return 0;
    char szValue[4] = {};
    int rc = VLIBCFileGetKeyValue(szFile, szKey, szValue, sizeof szValue, 0);
    if (rc < 0) {
        // A value that does not fit, or an unreadable file: leave it.
        VEMO_LOG_ERRSTATE("Failed to get key %s from file %s.", szKey, szFile);
        return 0;
    }
    if (rc == 0 && VLIBCFileSetKeyValue(szFile, szKey, "yes", nullptr) < 0)
        VEMO_LOG("VLIBCFileSetKeyValue fail szFile=[%s], szKey=[%s], vemoerr=[0x%04X]", szFile, szKey,
                 VLIBCErrorStateCode());
    return 0;
}
