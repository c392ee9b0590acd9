// Reads the pairs of a file whose key and value are parted by separator
// characters, for a list of keys or for all of them.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

namespace {

// Splits a line: the key is the first non-empty run of characters outside
// `sep`, the value what follows the character that ended it. False when the
// key runs to the end of the line.
bool SplitLine(const std::string &line, const char *sep, std::string &key, std::string &value)
{
    size_t begin = line.find_first_not_of(sep);
    if (begin == std::string::npos) return false;
    size_t end = line.find_first_of(sep, begin);
    if (end == std::string::npos) return false;
    key = vemo::TrimmedText(std::string_view(line).substr(begin, end - begin));
    value = vemo::TrimmedText(std::string_view(line).substr(end + 1));
    return !key.empty();
}

}  // namespace

extern "C" int VLIBCFileGetKeys(const char *szFile, const SzList *pKeys, SzHash **ppHash, const char *szSep)
try {
    if (!szFile || !ppHash || !*ppHash || !szSep) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The keys still wanted; a listed key is taken from its first line.
    SzList *wanted = VLIBCSzListAlloc(512);
    if (!wanted) return -1;
    struct ListHolder {
        SzList *&list;
        ~ListHolder() { VLIBCSzListFree(list); }
    } holder{wanted};
    bool all = !pKeys || pKeys->nItem == 0;
    if (!all && !VLIBCSzListOr(&wanted, pKeys, 0)) {
        VEMO_LOG("VLIBCSzListOr() failed!! vemoerr=[0x%04X]", VLIBCErrorStateCode());
        return -1;
    }

    std::string key, value;
    const int rc = vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            if (vemo::IsCommentLine(line)) return vemo::LINE_NEXT;
            if (!SplitLine(line, szSep, key, value)) return vemo::LINE_NEXT;
            if (!all) {
                int idx = VLIBCSzListFind(wanted, key.c_str());
                if (idx < 0) return vemo::LINE_NEXT;
                VLIBCSzListRemove(wanted, idx);
            }
            if (VLIBCSzHashSetValue(ppHash, key.c_str(), value.c_str()) < 0) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return vemo::LINE_FAIL;
            }
            // Once every listed key is found the rest of the file is not read.
            return all || wanted->nItem > 0 ? vemo::LINE_NEXT : vemo::LINE_STOP;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    return (*ppHash)->nItems;
}
VEMO_GUARD_END(-1)
