// VEMOCopyUniqueNameGet: the first free "name (N).ext" beside a file.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

// Puts a number from 1 to 98 before the extension and returns the first candidate that has no
// entry. Nothing is created, so the name is not reserved for the caller, and szOut is written only
// on success.
extern "C" int VEMOCopyUniqueNameGet(const char *szPath, char *szOut, int cbOut)
try {
    if (!szPath || !szOut || cbOut <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // The dot must come after the name's first character: "/a/.rc" and "/a.b/c" have no extension
    // and get " (1)" at the end, while "/a/x.tar.gz" gives "/a/x.tar (1).gz".
    bool hasExt = dot != std::string::npos && dot > nameAt;
    std::string base = hasExt ? path.substr(0, dot) : path;
    std::string ext = hasExt ? path.substr(dot + 1) : std::string();
    for (int n = 1; n <= 98; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")" + (hasExt ? "." + ext : std::string());
        // The size leaves out the final NUL, so an equal size is already too long.
        if (candidate.size() >= static_cast<size_t>(cbOut)) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        struct stat st;
        // Only ENOENT proves a name free; with another error the candidate counts as taken.
        if (vemo::EntryStat(candidate.c_str(), &st) != 0 && errno == ENOENT) {
            memcpy(szOut, candidate.c_str(), candidate.size() + 1);
            return 0;
        }
    }
    return -1;
}
VEMO_GUARD_END(-1)
