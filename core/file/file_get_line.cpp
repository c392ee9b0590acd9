// Reads the first (or last) line of a file that matches a pattern.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, size_t cbBuf, int flags)
try {
    if (!szFile || !szPattern || !szBuf || cbBuf < 1 || flags < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    bool found = false;
    std::string match;
    const int rc = vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            if (!VLIBCFileLineMatch(line.c_str(), szPattern, flags)) return vemo::LINE_NEXT;
            // The line's text ends at its first NUL, as for the key readers.
            match.assign(vemo::WithoutNewline(std::string_view(line.c_str())));
            found = true;
            return (flags & FILE_MATCH_LAST) ? vemo::LINE_NEXT : vemo::LINE_STOP;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    if (!found) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    size_t need = match.size() + 1;
    if (need > cbBuf) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    memset(szBuf, 0, cbBuf);
    memcpy(szBuf, match.data(), match.size());
    return static_cast<int>(need);
}
VEMO_GUARD_END(-1)
