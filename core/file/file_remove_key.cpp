// Removes every line of one key from a key=value file.
#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

// Copies the file through vemo::RewriteFile, leaving out the lines that VLIBCFileLineKeyMatch
// accepts, and returns how many were left out. Comment lines do not match, so a commented-out pair
// of the key stays.
extern "C" int VLIBCFileRemoveKey(const char *szFile, const char *szKey)
try {
    if (!szFile || !szKey) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::RewriteOptions options;
    options.read_error = VLIBERR_WRITE;

    int removed = 0;
    int ret = vemo::RewriteFile(
        szFile,
        [&](vemo::RewriteStreams &s) {
            std::string line;
            while (s.ReadLine(line)) {
                if (VLIBCFileLineKeyMatch(line.c_str(), szKey)) {
                    ++removed;
                    continue;
                }
                if (!s.Write(line)) return vemo::REWRITE_FAIL;
            }
            // With nothing left out the copy is discarded instead of replacing the file, and the 0
            // that comes back is reported below as a key not found.
            return removed > 0 ? vemo::REWRITE_COMMIT : vemo::REWRITE_DISCARD;
        },
        options);
    if (ret < 0) return -1;
    if (ret == 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    return removed;
}
VEMO_GUARD_END(-1)
