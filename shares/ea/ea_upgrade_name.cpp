// EAUpgradeName: renames an old "VEMO...:name" file of the per-file
// directory to its current "VEMO...@name".
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_ea_upgrade.h"

// Returns 0 when renamed, 1 when the new name is already there, 2 when there is no old file, and
// -1 on failure.
extern "C" int EAUpgradeName(const char *szStream, const char *szPath)
try {
    if (!szStream || !szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string newName(szStream);
    // Just the last colon changes: "VEMO:a:b" becomes "VEMO:a@b". A name without a colon stays the
    // same, so the checks below return 1 if the file exists and 2 if not.
    size_t colon = newName.rfind(':');
    if (colon != std::string::npos) newName[colon] = '@';
    char oldPath[vemo::ea::kPathMax], newPath[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_DIR, szPath, szStream, oldPath, sizeof oldPath) != 0 ||
        EAPath(VEMO_EA_KIND_DIR, szPath, newName.c_str(), newPath, sizeof newPath) != 0)
        return -1;
    // Both names are in the one per-file folder, held by descriptor.
    std::string oldBase;
    vemo::UniqueFd dir = vemo::DirOpenParent(oldPath, &oldBase);
    if (!dir.valid()) return errno == ENOENT || errno == ENOTDIR ? 2 : -1;
    const std::string newBase = vemo::ea::BasePart(newPath);
    struct stat st;
    // Must come before the rename, because renameat would silently replace a file already stored
    // under the new name. A link at either name counts as an entry and is not followed.
    if (fstatat(dir.get(), newBase.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 1;
    if (fstatat(dir.get(), oldBase.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 2;
    if (renameat(dir.get(), oldBase.c_str(), dir.get(), newBase.c_str()) != 0) {
        VEMO_LOG("Failed to mv %s %s. %m", oldPath, newPath);
        VEMO_SET_ERR(VLIBERR_RENAME);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
