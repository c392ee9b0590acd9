// Rewrites a [section] file with one section replaced, renamed or removed.
#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewName,
                                      const SzHash *pHash, int flags, const char *szFormat)
try {
    if (!szFile || !szSection) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    bool found = false;
    int ret = vemo::RewriteFile(szFile, [&](vemo::RewriteStreams &s) {
        std::string line;
        bool inside = false;
        while (s.ReadLine(line)) {
            if (VLIBCFileMatchSection(line.c_str(), line.size(), szSection) == 1) {
                // Every header of the name gets the new section in its place.
                const char *name = szNewName ? szNewName : szSection;
                if ((flags & 0x1) && VLIBCSzHash2File(s.out, name, pHash, szFormat) != 0) return vemo::REWRITE_FAIL;
                inside = true;
                found = true;
                continue;
            }
            if (VLIBCFileIsSectionLine(line.c_str(), line.size())) {
                inside = false;
            } else if (inside && line[0] != '#' && line[0] != ';') {
                continue;  // the old pairs and blank lines go; comments stay
            }
            if (!s.Write(line)) return vemo::REWRITE_FAIL;
        }
        return vemo::REWRITE_COMMIT;
    });
    if (ret != 1) return -1;
    if (!found) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    return 1;
}
VEMO_GUARD_END(-1)
