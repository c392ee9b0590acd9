// Creates a directory and its missing parents.
//
// The path is walked one component at a time from an open directory
// (lstat and openat, never following a link), so a symbolic link planted in
// a share cannot make the walk create or chown anything outside it.
#include "vemo_fs_info.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"

namespace {

// Sets the umask to 0 for the length of the call when the mode is exact.
class UmaskScope {
public:
    // umask returns the mask it replaces, which the destructor puts back on whichever path the
    // call ends.
    explicit UmaskScope(bool active) : active_(active)
    {
        if (active_) old_ = umask(0);
    }
    ~UmaskScope()
    {
        if (active_) umask(old_);
    }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    bool active_;
    mode_t old_ = 0;
};

// O_NOFOLLOW makes a link in the last position fail, and szName is a single component, so no link
// is followed at all.
int OpenDirNoFollow(int dirFd, const char *szName)
{
    return openat(dirFd, szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

// Holds a descriptor on the directory reached so far and looks up, creates and opens each
// component relative to it. On success the last component is a directory; on failure those already
// created remain. pszEnd, when given, receives the place where the walk stopped.
static int MkdirP(const char *szPath, char **pszEnd, int blReplace, uid_t uid, gid_t gid, mode_t mode)
{
    if (!VEMO_ARG_OK(((void *)0) != szPath, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 != *szPath, 0)) {
        if (pszEnd) *pszEnd = const_cast<char *>(szPath);
        return -1;
    }

    // A mode of -1 asks for 0777 narrowed by the process umask.
    const bool exactMode = mode != static_cast<mode_t>(-1);
    UmaskScope umaskScope(exactMode);
    const mode_t dirMode = exactMode ? mode : 0777;
    const bool blChown = !(uid == static_cast<uid_t>(-1) && gid == static_cast<gid_t>(-1));
    if (blChown) {
        // With only one id given, the other becomes the effective id: uid 1000 with gid -1 chowns
        // to 1000 and getegid().
        if (uid == static_cast<uid_t>(-1)) uid = geteuid();
        if (gid == static_cast<gid_t>(-1)) gid = getegid();
    }

    const char *p = szPath;
    const char *end = p;
    // Saves errno around the error call so that the caller still sees the cause.
    auto fail = [&](int code, const char *stop) {
        int saved = errno;
        VEMO_SET_ERR(code);
        if (pszEnd) *pszEnd = const_cast<char *>(stop);
        errno = saved;
        return -1;
    };

    vemo::UniqueFd dir = vemo::DirOpenNoFollow(*p == '/' ? "/" : ".");
    if (!dir.valid()) return fail(VLIBERR_MKDIR, p);
    while (*p == '/') ++p;

    while (*p) {
        const char *stop = strchr(p, '/');
        if (!stop) stop = p + strlen(p);
        const std::string name(p, static_cast<size_t>(stop - p));
        const char *next = stop;
        while (*next == '/') ++next;
        // Trailing slashes are already skipped, so in /a/b// the component b counts as last.
        const bool last = *next == '\0';
        end = stop;

        struct stat st;
        bool create = false;
        if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) {
                VEMO_LOG("refusing to walk through the symbolic link %.*s", static_cast<int>(stop - szPath), szPath);
                errno = ELOOP;
                return fail(VLIBERR_PATH_COMPONENT, stop);
            }
            if (!S_ISDIR(st.st_mode)) {
                if (!blReplace) {
                    errno = last ? EEXIST : ENOTDIR;
                    return fail(last ? VLIBERR_EXISTS : VLIBERR_PATH_COMPONENT, stop);
                }
                // Flag 0 removes a non-directory only, never a directory tree.
                if (unlinkat(dir.get(), name.c_str(), 0) != 0) return fail(VLIBERR_REMOVE, stop);
                create = true;
            }
        } else if (errno == ENOENT) {
            create = true;
        } else {
            return fail(VLIBERR_MKDIR, stop);
        }

        // EEXIST is accepted because another process may have made the entry meanwhile; the open
        // below then checks that it is a directory.
        if (create && mkdirat(dir.get(), name.c_str(), dirMode) != 0 && errno != EEXIST)
            return fail(VLIBERR_MKDIR, stop);

        vemo::UniqueFd sub(OpenDirNoFollow(dir.get(), name.c_str()));
        if (!sub.valid()) {
            if (errno == ELOOP || errno == ENOTDIR) {
                // Replaced by a link or a file after the check.
                errno = last ? EEXIST : ENOTDIR;
                return fail(last ? VLIBERR_EXISTS : VLIBERR_PATH_COMPONENT, stop);
            }
            return fail(VLIBERR_MKDIR, stop);
        }
        // Works on the open descriptor, so the owner changes on the directory just opened even if
        // the name is replaced.
        if (create && blChown && fchown(sub.get(), uid, gid) != 0) return fail(VLIBERR_PERMISSION, stop);
        dir = std::move(sub);
        p = next;
    }
    // For /a/b// this is the first trailing slash, at index 4; without one it is the terminating
    // null.
    if (pszEnd) *pszEnd = const_cast<char *>(*end == '/' ? end : p);
    return 0;
}

extern "C" int fs_mkdir_p(const char *szPath, char **pszEnd, int blReplace, uid_t uid, gid_t gid, mode_t mode)
{
    try {
        return MkdirP(szPath, pszEnd, blReplace, uid, gid, mode);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
