// Reads the lines of a file into a list, in pieces of at most 1023 bytes.
#include <stdio.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// The longest piece of a line that is one item of the list.
constexpr size_t kPieceMax = 1023;

}  // namespace

extern "C" int VLIBCFileReadLines(const char *szFile, SzList **ppList)
try {
    if (!szFile || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            for (size_t at = 0; at < line.size(); at += kPieceMax)
                if (VLIBCSzListPush(ppList, line.substr(at, kPieceMax).c_str()) < 0) return vemo::LINE_FAIL;
            return vemo::LINE_NEXT;
        },
        VEMO_HERE);
}
VEMO_GUARD_END(-1)
