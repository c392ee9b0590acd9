// EACopyStreamFile: copies one stream file of a file to another file.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vlibc_error.h"

extern "C" int EACopyStreamFile(const char *szSrc, const char *szDst, const char *szStream, int blMove)
try {
    if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst && NULL != szStream, 0)) return -1;
    char from[vemo::ea::kPathMax], to[vemo::ea::kPathMax], dir[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_STREAM, szSrc, szStream, from, sizeof from) != 0 ||
        EAPath(VEMO_EA_KIND_STREAM, szDst, szStream, to, sizeof to) != 0)
        return -1;
    // Both store folders are held by descriptor: a link a user put at
    // either stream's name, or on the way to it, is never followed.
    std::string fromName;
    vemo::UniqueFd srcDir = vemo::DirOpenParent(from, &fromName);
    struct stat st;
    // Nothing to copy; and a source whose copy failed is never removed.
    if (!srcDir.valid() && errno == ENOENT) return 0;
    if (srcDir.valid() && fstatat(srcDir.get(), fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return 0;
    vemo::UniqueFd dstDir = vemo::ea::PrepareStoreDir(VEMO_EA_KIND_STREAM, szDst, dir);
    if (!dstDir.valid()) return -1;
    const std::string toName = vemo::ea::BasePart(to);
    if (!srcDir.valid() || vemo::ea::CopyStreamAt(srcDir.get(), fromName.c_str(), dstDir.get(), toName.c_str()) != 0) {
        VEMO_LOG(VEMO_ERR_FMT "Failed to cp -f %s %s. %m", VEMO_ERR_ARGS, from, to);
        return -1;
    }
    if (blMove && unlinkat(srcDir.get(), fromName.c_str(), 0) != 0 && errno != ENOENT) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
