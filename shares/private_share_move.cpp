// The share move's shared steps: bounded removal, the log of what a copy
// leaves behind and the complete copy.
#include <errno.h>
#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_share_move.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

namespace vemo::sharemove {

int RemoveTree(const char *path, std::string *removed)
{
    std::string canonical;
    if (!RemovablePath(path, &canonical)) return 1;
    // The folder that holds it is reached as the caller named it, never
    // through a link another user put on the way (before the check or
    // since), and must be the one the check found: rm then works below that
    // very folder, whatever is at its path by then.
    std::string named(path), name;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    UniqueFd parent = DirOpenParent(named.c_str(), &name);
    const std::string real = parent.valid() ? DescriptorRealPath(parent.get()) : std::string();
    if (real.empty() || (real == "/" ? "" : real) + "/" + name != canonical) {
        VEMO_LOG("refuse to remove [%s]: [%s] is not reached without links, %m", path, canonical.c_str());
        return 1;
    }
    if (removed) *removed = canonical;
    // A process that changed its effective user may not reach its own
    // /proc/<pid>/fd: it removes the tree through the descriptors itself.
    if (geteuid() != getuid()) return TreeRemoveAt(parent.get(), name.c_str()) == 0 ? 0 : -1;
    const std::string cwd = ChildDescriptorPath(parent.get());
    RunOptions opt;
    opt.cwd = cwd.c_str();
    return RunCommand({"/bin/rm", "-Rf", "--", name}, opt) == 0 ? 0 : -1;
}

namespace {

// The path with its longest existing leading part resolved by realpath and
// the rest appended as written, without trailing '/'.
std::string Resolved(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string real = EntryRealPath(path.c_str());
    if (!real.empty()) return real;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    std::string parent = Resolved(path.substr(0, slash));
    return (parent == "/" ? "" : parent) + path.substr(slash);
}

int LogOne(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    if (ftw->level == 0) return FTW_CONTINUE;
    const char *name = path + ftw->base;
    // The folders of attribute stores go with the entries they describe.
    if (flag == FTW_D && strcasecmp(name, "@eaDir") == 0) return FTW_SKIP_SUBTREE;
    // The engine passes over these names whatever the entry is.
    const bool skippedName = VEMOEAIsHiddenName(name) == 1 || strncmp(name, "._", 2) == 0;
    if (skippedName || flag == FTW_SL || flag == FTW_SLN || (flag == FTW_F && !S_ISREG(st->st_mode))) {
        VEMO_LOG_PRI(LOG_WARNING, "not copied, removed with its folder: [%s]", path);
        if (flag == FTW_D) return FTW_SKIP_SUBTREE;
    }
    return FTW_CONTINUE;
}

// The caller's cancel callback and whether it asked to stop.
VEMO_COPY_CANCEL_FN g_callerCancel = nullptr;
bool g_cancelSeen = false;

int TrackCancel()
{
    if (g_callerCancel && g_callerCancel() != 0) g_cancelSeen = true;
    return g_cancelSeen ? 1 : 0;
}

}  // namespace

bool Nested(const char *a, const char *b)
{
    const std::string ra = Resolved(a), rb = Resolved(b);
    return ra != rb && (vemo::PathIsAtOrBelow(ra, rb) || vemo::PathIsAtOrBelow(rb, ra));
}

bool SamePlace(const char *a, const char *b) { return Resolved(a) == Resolved(b); }

void LogSkippedEntries(const std::string &dir) { nftw(dir.c_str(), LogOne, 16, FTW_PHYS | FTW_ACTIONRETVAL); }

int CopyWhole(const char *src, const char *dst, const VEMO_COPY_OPTION *pOption, bool copyAcl)
{
    VEMO_COPY_OPTION opt{};
    if (pOption) opt = *pOption;
    opt.move = 0;
    opt.copyAcl = copyAcl ? 1 : 0;
    opt.stopOnError = 1;
    g_callerCancel = opt.pfnCancel;
    g_cancelSeen = false;
    opt.pfnCancel = TrackCancel;
    int rc = VEMOCopyDirectory(src, dst, &opt);
    bool cancelled = g_cancelSeen;
    g_callerCancel = nullptr;
    g_cancelSeen = false;
    if (rc == 0 && cancelled) {
        VEMO_SET_ERR(VLIBERR_CANCELLED);
        return -1;
    }
    return rc;
}

}  // namespace vemo::sharemove
