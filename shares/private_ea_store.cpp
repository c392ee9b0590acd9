// Helpers of the attribute store's operations.
#include "vemo_ea_store.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_fs.h"
#include "vemo_index.h"
#include "vlibc_proc.h"

namespace vemo::ea {

bool g_keepEAStream = false;

void SendIndexNotices(const int *pNotice, int mediaEvent, int findexEvent, const char *szPath, const char *szPath2)
{
    if (!pNotice || pNotice[1] == 1) VEMOIndexAdd(szPath, szPath2, mediaEvent);
    if (!pNotice || pNotice[0] == 1) VEMOIndexFindexAdd(szPath, szPath2, findexEvent);
}

void CopyOut(const std::string &s, char *buf) { memcpy(buf, s.c_str(), s.size() + 1); }

RootScope::RootScope()
{
    saved_ = geteuid();
    if (saved_ == 0) return;
    if (seteuid(0) != 0) {
        ok_ = false;
        return;
    }
    switched_ = true;
}

RootScope::~RootScope()
{
    if (switched_ && seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid() back. %m");
}

ForkModeScope::ForkModeScope(const char *path, mode_t mode) : path_(path), mode_(mode)
{
    if (mode & S_IXUSR) return;
    saved_ = geteuid();
    if (saved_ != 0) {
        if (seteuid(0) == 0) switched_ = true;
        else VEMO_LOG("Fail to seteuid(0). %m");
    }
    if (chmod(path, (mode & 07777) | S_IXUSR) == 0) chmodded_ = true;
    else VEMO_LOG("Fail to chmod. %m");
}

ForkModeScope::~ForkModeScope()
{
    int saved = errno;
    if (chmodded_ && chmod(path_, mode_ & 07777) != 0) VEMO_LOG("Fail to chmod. %m");
    if (switched_ && seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid() back. %m");
    errno = saved;
}

bool LExists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int MakeStoreDir(const std::string &dir)
{
    if (mkdir(dir.c_str(), 0777) != 0) {
        if (errno != EEXIST) {
            VEMO_SET_ERR(VLIBERR_MKDIR);
            return -1;
        }
        // Users may write the folders the store lives in: only a real
        // directory is taken, never what a link points at.
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            VEMO_LOG("%s is not a directory", dir.c_str());
            VEMO_SET_ERR(VLIBERR_MKDIR);
            return -1;
        }
        return 0;
    }
    if (chmod(dir.c_str(), 0777) != 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    const char *argv[] = {"/usr/vemo/bin/vemoacltool", "-set-eadir-acl", dir.c_str(), nullptr};
    int rc = VLIBCProcExecv(argv[0], const_cast<char *const *>(argv), 1);
    if (rc < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    if (rc != 0) VEMO_LOG("%s -set-eadir-acl %s exited with %d", argv[0], dir.c_str(), rc);
    if (VEMOGetFSType(dir.c_str(), 0) == FS_TYPE_HFSPLUS) {
        unsigned char finderInfo[32] = {};
        finderInfo[8] = 0x40;  // the Finder's invisible flag
        if (VEMOEAXattrSet(dir.c_str(), VEMO_EA_FINDERINFO_NAME, finderInfo, sizeof finderInfo, 0) != 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
    }
    return 0;
}

}  // namespace vemo::ea

#include "vemo_ea_upgrade.h"

namespace vemo::ea {

int RemoveEmptyPerFileDir(const std::string &dir)
{
    if (rmdir(dir.c_str()) == 0 || errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT) return 0;
    VEMO_SET_ERR(VLIBERR_REMOVE);
    return -1;
}

}  // namespace vemo::ea
