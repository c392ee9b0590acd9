// VLIBCStrSepPair: splits key=value at the first '='.
#include <string>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vlibc_string.h"

// Lets SplitPair separate the two halves, then pushes key and value as neighbouring steps that
// succeed or fail together.
extern "C" int VLIBCStrSepPair(const char *szText, SzList **ppList)
{
    if (!szText || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string key, value;
    if (!vemo::SplitPair(szText, key, value)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The key's index is kept so that a failed push of the value can take the key out again.
    int idx = VLIBCSzListPush(ppList, key.c_str());
    if (idx < 0) return -1;
    if (VLIBCSzListPush(ppList, value.c_str()) < 0) {
        // Nothing half-done: the key goes again.
        VLIBCSzListRemove(*ppList, idx);
        return -1;
    }
    return 0;
}
