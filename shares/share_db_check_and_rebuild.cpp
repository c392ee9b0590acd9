// VEMOShareDBCheckAndRebuild: rebuilds the share database when it is
// missing, too small, unsafe or older than smb.conf, and reopens a handle
// whose file another process replaced.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace {

// A database file smaller than this was never completely built.
constexpr off_t kMinDbSize = 8192;

int StatErrorCode(int err)
{
    switch (err) {
    case ENOENT:
        return VLIBERR_NO_DEVICE;
    case ENOMEM:
        return VLIBERR_OUT_OF_MEMORY;
    case EACCES:
        return VLIBERR_PERMISSION;
    default:
        return VLIBERR_STAT;
    }
}

int Reopen(VEMO_SHARE_DB **ppShareDb)
{
    if (ShareDBOpenPath(ppShareDb, VEMO_SHARE_DB_PATH) < 0) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    return 1;
}

}  // namespace

extern "C" int VEMOShareDBCheckAndRebuild(VEMO_SHARE_DB **ppShareDb)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != ppShareDb && NULL != *ppShareDb && NULL != (*ppShareDb)->pDb, 0)) return -1;
        struct stat st;
        bool rebuild = true;
        if (lstat(VEMO_SHARE_DB_PATH, &st) != 0) {
            VEMO_LOG("stat(%s) failed, so rebuild db. (errno=%s)", VEMO_SHARE_DB_PATH, std::strerror(errno));
        } else if (!vemo::FixedFileTrusted(st)) {
            VEMO_LOG("%s is not a private regular file, so rebuild db.", VEMO_SHARE_DB_PATH);
        } else if (st.st_size < kMinDbSize) {
            VEMO_LOG("st_size(%s)=%lld, so rebuild db.", VEMO_SHARE_DB_PATH, static_cast<long long>(st.st_size));
        } else {
            rebuild = false;
        }
        // Another process replaced the file this handle reads.
        if (!rebuild && vemo::ShareDbReplaced(*ppShareDb, st)) return Reopen(ppShareDb);
        if (!rebuild) {
            int deprecated = VLIBCBdbDeprecatedGet((*ppShareDb)->pDb);
            if (-1 == deprecated) return -1;
            // Another process replaced the file this handle reads.
            if (1 == deprecated) return Reopen(ppShareDb);
            if (0 != deprecated) return deprecated;
            struct stat conf;
            if (stat(VEMO_SHARE_SMB_CONF, &conf) != 0) {
                VEMO_SET_ERR(StatErrorCode(errno));
                return -1;
            }
            int need = VLIBCBdbIsNeedToRebuild((*ppShareDb)->pDb, static_cast<int>(conf.st_mtime));
            if (need < 0) return -1;
            if (0 == need) return 0;
        }
        if (VEMOShareDBRebuild() < 0) return -1;
        // Processes still reading the old file reopen at their next check.
        if (VLIBCBdbDeprecatedSet((*ppShareDb)->pDb, 1) < 0) return -1;
        return Reopen(ppShareDb);
    });
}
