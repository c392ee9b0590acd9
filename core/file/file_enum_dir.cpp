// Lists the names of a directory's entries by kind and name pattern.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"

namespace {

// Longest entry path that is looked at, its NUL included.
constexpr size_t kPathMax = 4096;

// Closes the directory on each way out of the scan, a failed push and an exception from building
// the path included.
struct DirCloser {
    DIR *dir;
    ~DirCloser() { closedir(dir); }
};

}  // namespace

// Names are pushed onto the caller's list, which is not emptied first: the result is the list's
// whole item count, earlier items included.
extern "C" int VLIBCFileEnumDir(const char *szDir, const char *szPattern, SzList **ppList, int flags)
try {
    if (!szDir || !ppList || !*ppList || flags < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DIR *dir = opendir(szDir);
    if (!dir) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    DirCloser closer{dir};
    int kinds = flags & (FILE_ENUM_DIR | FILE_ENUM_REG);
    // With neither kind bit set, both kinds are listed, so flags of 0 do not mean an empty result.
    if (kinds == 0) kinds = FILE_ENUM_DIR | FILE_ENUM_REG;

    while (struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        std::string path = std::string(szDir) + "/" + name;
        if (path.size() >= kPathMax) continue;
        struct stat st;
        // A dangling link, or an entry gone since readdir(), is passed over and does not fail the
        // listing.
        if (stat(path.c_str(), &st) != 0) continue;
        bool take =
            (S_ISDIR(st.st_mode) && (kinds & FILE_ENUM_DIR)) || (S_ISREG(st.st_mode) && (kinds & FILE_ENUM_REG));
        if (!take) continue;
        // The same flags word carries the match bits, so a caller combines them with the kind
        // bits.
        if (szPattern && !VLIBCFileLineMatch(name, szPattern, flags)) continue;
        if (VLIBCSzListPush(ppList, name) < 0) return -1;
    }
    return (*ppList)->nItem;
}
VEMO_GUARD_END(-1)
