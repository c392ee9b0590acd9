// VEMOShareDBRebuild: builds a new share database from smb.conf and puts it
// in place of the old one.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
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
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace {

// A rebuild holds an flock on its folder while it works; a folder whose
// lock can be taken was left by a rebuild that was stopped. Such folders
// of this process's user are emptied and removed, on descriptors of /tmp.
void RemoveStoppedRebuilds(const std::string &dir, const std::string &prefix)
{
    vemo::UniqueFd top(vemo::DirOpenNoFollow(dir.c_str()));
    if (!top.valid()) return;
    int scan = fcntl(top.get(), F_DUPFD_CLOEXEC, 0);
    DIR *d = scan >= 0 ? fdopendir(scan) : nullptr;
    if (!d) {
        if (scan >= 0) close(scan);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        vemo::UniqueFd fd(openat(top.get(), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) continue;
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a rebuild at work
        int inner = fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
        DIR *in = inner >= 0 ? fdopendir(inner) : nullptr;
        if (!in) {
            if (inner >= 0) close(inner);
            continue;
        }
        while (struct dirent *f = readdir(in))
            if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0) unlinkat(fd.get(), f->d_name, 0);
        closedir(in);
        if (unlinkat(top.get(), e->d_name, AT_REMOVEDIR) == 0)
            VEMO_LOG("removed %s/%s, left by a rebuild that was stopped", dir.c_str(), e->d_name);
    }
    closedir(d);
}

}  // namespace

extern "C" int VEMOShareDBRebuild(void)
try {
    const std::string base = VEMO_SHARE_DB_TMP_BASE;
    const size_t slash = base.rfind('/');
    RemoveStoppedRebuilds(base.substr(0, slash), base.substr(slash + 1) + ".");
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
    vemo::UniqueFd busy(vemo::DirOpenNoFollow(szDir));
    if (busy.valid()) flock(busy.get(), LOCK_EX | LOCK_NB);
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
