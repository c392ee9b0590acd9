// Lists the section names of a [section] file in file order.
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// Longest header line (its newline included) that is enumerated.
constexpr size_t kHeaderMax = 1023;

}  // namespace

// Names go onto the caller's list as they are met, so a failure part way leaves the earlier ones
// there. The result counts the whole list, including what it held before.
extern "C" int VLIBCFileEnumSection(const char *szFile, SzList **ppList)
try {
    if (!szFile || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int rc = vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            if (!VLIBCFileIsSectionLine(line.c_str(), line.size())) return vemo::LINE_NEXT;
            // Only header lines are measured, so a long pair line does no harm, while a header of
            // 1024 bytes ends the call with an error.
            if (line.size() > kHeaderMax) {
                VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
                return vemo::LINE_FAIL;
            }
            std::string text = vemo::TrimmedText(line);
            size_t open = text.find('[');
            size_t close = text.rfind(']');
            if (open == std::string::npos || close == std::string::npos || close <= open) return vemo::LINE_NEXT;
            // For "[net]" open is 0 and close is 4, so the 3 characters from index 1 give "net".
            // Because close is the last ']', "[a]b]" gives "a]b".
            if (VLIBCSzListPush(ppList, text.substr(open + 1, close - open - 1).c_str()) < 0) return vemo::LINE_FAIL;
            return vemo::LINE_NEXT;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    return (*ppList)->nItem;
}
VEMO_GUARD_END(-1)
