// Reads the pairs of one [section] into a map.
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileGetSection(const char *szFile, const char *szSection, SzHash **ppHash)
try {
    if (!szFile || !szSection || !ppHash || !*ppHash) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    bool inside = false;
    const int rc = vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            if (!inside) {
                inside = VLIBCFileMatchSection(line.c_str(), line.size(), szSection) == 1;
                return vemo::LINE_NEXT;
            }
            if (line[0] == '[') return vemo::LINE_STOP;  // the next section, or a broken header, ends the body
            return vemo::PutPairLine(line, ppHash) ? vemo::LINE_NEXT : vemo::LINE_FAIL;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    return (*ppHash)->nItems;
}
VEMO_GUARD_END(-1)
