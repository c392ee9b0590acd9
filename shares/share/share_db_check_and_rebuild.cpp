// VEMOShareDBCheckAndRebuild: rebuilds the share database when it is
// missing, too small, unsafe, damaged or older than smb.conf, and reopens a
// handle whose file another process replaced. When a damaged file cannot be
// rebuilt, the handle is closed (*ppShareDb becomes NULL).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "private/vemo_bdb_source.h"
#include "private/vemo_dir_fd.h"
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
try {
    if (!VEMO_ARG_OK(NULL != ppShareDb && NULL != *ppShareDb && NULL != (*ppShareDb)->pDb, 0)) return -1;
    BdbHandle *pDb = (*ppShareDb)->pDb;
    struct stat st;
    bool rebuild = true;
    // A file whose records cannot be read is not written to either.
    bool damaged = false;
    if (vemo::EntryStat(VEMO_SHARE_DB_PATH, &st) != 0) {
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
    // Nothing is read from a file before it is known sound: the library
    // can loop for ever in a damaged tree.
    if (!rebuild && VLIBCBdbVerify(pDb) != 0) {
        VEMO_LOG("%s failed its check (0x%04X), so rebuild db from %s.", VEMO_SHARE_DB_PATH, VLIBCErrorStateCode(),
                 VEMO_SHARE_SMB_CONF);
        rebuild = damaged = true;
    }
    if (!rebuild) {
        int deprecated = VLIBCBdbDeprecatedGet(pDb);
        if (-1 == deprecated) {
            // Every built file holds the mark: one without it, or whose
            // mark cannot be read, is not whole.
            VEMO_LOG("%s: its deprecated mark cannot be read (0x%04X), so rebuild db from %s.", VEMO_SHARE_DB_PATH,
                     VLIBCErrorStateCode(), VEMO_SHARE_SMB_CONF);
            rebuild = damaged = true;
        } else if (1 == deprecated) {
            // Another process replaced the file this handle reads.
            return Reopen(ppShareDb);
        } else if (0 != deprecated) {
            return deprecated;
        }
    }
    if (!rebuild) {
        struct stat conf;
        if (vemo::EntryStat(VEMO_SHARE_SMB_CONF, &conf) != 0) {
            VEMO_SET_ERR(StatErrorCode(errno));
            return -1;
        }
        // Beyond the second: a section added within the second of the
        // last build is seen.
        int need = vemo::BdbSourceChanged(pDb, conf);
        if (0 == need) return 0;
        if (need < 0) {
            VEMO_LOG("%s: its sync time cannot be read (0x%04X), so rebuild db from %s.", VEMO_SHARE_DB_PATH,
                     VLIBCErrorStateCode(), VEMO_SHARE_SMB_CONF);
            damaged = true;
        }
    }
    if (VEMOShareDBRebuild() < 0) {
        if (damaged) {
            // No reader may go on with a file found at fault.
            int code = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
            const char *file = VLIBCErrorStateFile();
            VEMOShareDBClose(*ppShareDb);
            *ppShareDb = nullptr;
            VLIBCErrorStateSet(code, file, line);
        }
        return -1;
    }
    // Processes still reading the old file reopen at their next check.
    if (!damaged && VLIBCBdbDeprecatedSet(pDb, 1) < 0) return -1;
    return Reopen(ppShareDb);
}
VEMO_GUARD_END(-1)
