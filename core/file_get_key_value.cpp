// Reads the value of one key of a key=value file.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, size_t cbValue, int flags)
try {
    if (!szFile || !szKey || flags < 0 || (cbValue != 0 && !szValue)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFile fp(vemo::OpenTextFile(szFile));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }

    // The value is kept aside and copied once the scan is over, so that a
    // value that does not fit leaves the caller's buffer as it was.
    bool found = false;
    std::string value;
    std::string line;
    while (vemo::ReadLine(fp.get(), line)) {
        if (!VLIBCFileLineKeyMatch(line.c_str(), szKey)) continue;
        size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        std::string text = vemo::TrimmedText(line.substr(equal + 1));
        // A line whose value trims to nothing is no match: the key reads as
        // missing unless another line gives it a value.
        if (text.empty()) continue;
        value = std::move(text);
        found = true;
        if (!(flags & FILE_MATCH_LAST)) break;
    }
    if (ferror(fp.get())) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (!found) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return 0;
    }
    size_t need = value.size() + 1;
    if (szValue) {
        if (need > cbValue) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        memcpy(szValue, value.c_str(), need);
    }
    return static_cast<int>(need);
}
VEMO_GUARD_END(-1)
