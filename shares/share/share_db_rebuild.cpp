// VEMOShareDBRebuild: builds a new share database from smb.conf and puts it
// in place of the old one.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_stopped_rebuilds.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

extern "C" int VEMOShareDBRebuild(void)
try {
    const std::string base = VEMO_SHARE_DB_TMP_BASE;
    const size_t slash = base.rfind('/');
    vemo::RemoveStoppedRebuilds(base.substr(0, slash), base.substr(slash + 1) + ".");
    // The rebuild file lives in a directory of this process's own, so
    // nothing another user puts in /tmp can take its place.
    char szDir[96];
    std::snprintf(szDir, sizeof szDir, "%s.%d.XXXXXX", VEMO_SHARE_DB_TMP_BASE, static_cast<int>(getpid()));
    if (!mkdtemp(szDir)) {
        VEMO_LOG("mkdtemp [%s] failed, errno=%d/%m", szDir, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // Held until the folder is gone: the folder is in use.
    vemo::UniqueFd busy(vemo::HoldRebuildFolder(szDir));
    const std::string tmp = std::string(szDir) + "/db";
    VEMO_SHARE_DB *pTmp = nullptr;
    int ret = 0;
    if (ShareDBOpenPath(&pTmp, tmp.c_str()) < 0) {
        VEMO_LOG("failed to build [%s], vemoerr=0x%04X", tmp.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_OPEN);
        ret = -1;
    } else if (vemo::EntryRename(tmp.c_str(), VEMO_SHARE_DB_PATH) != 0) {
        int err = errno;
        VEMO_LOG("rename [%s] to [%s] failed, errno=%d/%m", tmp.c_str(), VEMO_SHARE_DB_PATH, err);
        VEMO_SET_ERR(EACCES == err ? VLIBERR_PERMISSION : VLIBERR_RENAME);
        ret = -1;
    } else {
        struct stat st;
        if (vemo::EntryStat(VEMO_SHARE_DB_PATH, &st) == 0) vemo::ShareDbBuilt(st);
    }
    VEMOShareDBClose(pTmp);
    vemo::EntryRemove(tmp.c_str());
    vemo::EntryRemove(szDir, AT_REMOVEDIR);
    return ret;
}
VEMO_GUARD_END(-1)
