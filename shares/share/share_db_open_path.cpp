// ShareDBOpenPath: opens a share-database file, creating and building a
// new one from smb.conf when needed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace {

// Creates the file and builds it from smb.conf. In a directory others may
// write (/tmp), whatever has the name is removed and the file is made
// exclusively, no link followed. The open handle of the built file, or NULL
// with the file removed.
BdbHandle *CreateAndBuild(const char *szPath)
{
    const bool shared = vemo::FolderOthersMayWrite(szPath);
    if (vemo::EntryRemove(szPath) != 0 && errno != ENOENT) {
        VEMO_LOG("unlink [%s] failed, errno=%d/%m", szPath, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return nullptr;
    }
    if (shared) {
        vemo::UniqueFd fd = vemo::EntryOpen(szPath, O_RDWR | O_CREAT | O_EXCL, 0644);
        if (!fd.valid()) {
            VEMO_LOG("open [%s] failed, errno=%d/%m", szPath, errno);
            VEMO_SET_ERR(VLIBERR_OPEN);
            return nullptr;
        }
    }
    VEMO_SHARE_DB tmp{};
    tmp.pDb = VLIBCBdbOpen(szPath, O_RDWR | O_CREAT, 0);
    if (!tmp.pDb) {
        VEMO_LOG("VLIBCBdbOpen [%s] failed. vemoerr=0x%04X", szPath, VLIBCErrorStateCode());
        vemo::EntryRemove(szPath);
        return nullptr;
    }
    bool ok = VLIBCBdbDeprecatedSet(tmp.pDb, 0) == 0;
    if (ok) {
        FILE *fp = vemo::OpenTextFile(VEMO_SHARE_SMB_CONF);
        if (!fp) {
            VEMO_LOG("fopen [%s] failed, errno=%d/%m", VEMO_SHARE_SMB_CONF, errno);
            VEMO_SET_ERR(VLIBERR_OPEN);
            ok = false;
        } else {
            ok = VEMOShareDBBuild(fp, &tmp) == 0;
            std::fclose(fp);
        }
    }
    if (VLIBCBdbClose(tmp.pDb) != 0) ok = false;
    BdbHandle *pDb = nullptr;
    if (ok) {
        pDb = VLIBCBdbOpen(szPath, O_RDWR, 0);
        if (!pDb) VEMO_LOG("VLIBCBdbOpen [%s] failed. vemoerr=0x%04X", szPath, VLIBCErrorStateCode());
    }
    if (!pDb) {
        int code = VLIBCErrorStateCode();
        vemo::EntryRemove(szPath);
        VLIBCErrorStateSetCode(code);
    }
    return pDb;
}

// Opens the file when it is root's own (a file anyone else could have made
// or changed is never read) and records what was opened in *st.
BdbHandle *OpenTrusted(const char *szPath, struct stat *st)
{
    vemo::UniqueFd fd = vemo::FixedFileOpenRead(szPath);
    if (!fd.valid() || fstat(fd.get(), st) != 0) return nullptr;
    BdbHandle *pDb = VLIBCBdbOpen(vemo::DescriptorPath(fd.get()).c_str(), O_RDWR, 0);
    if (!pDb && VLIBCErrorStateCode() == VLIBERR_DB_OPEN) {
        // Not a database at all: it goes, and the caller builds a new one.
        vemo::EntryRemove(szPath);
        VEMO_LOG("[%s] format error, remove it.", szPath);
        VLIBCErrorStateSetCode(VLIBERR_DB_OPEN);
    }
    return pDb;
}

}  // namespace

extern "C" int ShareDBOpenPath(VEMO_SHARE_DB **ppShareDb, const char *szPath)
try {
    if (!VEMO_ARG_OK(NULL != ppShareDb && NULL != szPath, 0)) return -1;
    auto *pShareDb = static_cast<VEMO_SHARE_DB *>(std::calloc(1, sizeof(VEMO_SHARE_DB)));
    if (!pShareDb) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    const bool isShareDb = std::strcmp(szPath, VEMO_SHARE_DB_PATH) == 0;
    int ret = 0;
    struct stat st = {};
    pShareDb->pDb = OpenTrusted(szPath, &st);
    if (!pShareDb->pDb && !isShareDb) {
        pShareDb->pDb = CreateAndBuild(szPath);
        if (pShareDb->pDb && vemo::EntryStat(szPath, &st) != 0) st = {};
        ret = 1;
    } else if (!pShareDb->pDb) {
        if (VEMOShareDBRebuild() == 0) pShareDb->pDb = OpenTrusted(szPath, &st);
        if (!pShareDb->pDb) {
            VEMO_LOG("share db is still not ready after rebuild");
            VEMO_SET_ERR(VLIBERR_OPEN);
        }
    }
    if (!pShareDb->pDb) {
        std::free(pShareDb);
        return -1;
    }
    if (st.st_ino != 0) vemo::ShareDbRemember(pShareDb, st, isShareDb);
    VEMOShareDBClose(*ppShareDb);
    *ppShareDb = pShareDb;
    return ret;
}
VEMO_GUARD_END(-1)
