// VLIBCStrSepPair: splits key=value at the first '='.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vlibc_string.h"

// Cuts a private copy in two, trims both halves in place and pushes the key, then the value.
extern "C" int VLIBCStrSepPair(const char *szText, SzList **ppList)
{
    if (!szText || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string copy(szText);
    size_t eq = copy.find('=');
    if (eq == std::string::npos) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Ending the key here turns one buffer into two texts; a=b=c gives a and b=c.
    copy[eq] = '\0';
    char *key = copy.data();
    char *value = copy.data() + eq + 1;
    // Zero means nothing is left after trimming, so an empty key is refused, while an empty value
    // is accepted below.
    if (VLIBCStrTrimSpace(key, nullptr) <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VLIBCStrTrimSpace(value, nullptr);
    int idx = VLIBCSzListPush(ppList, key);
    if (idx < 0) return -1;
    if (VLIBCSzListPush(ppList, value) < 0) {
        // Nothing half-done: the key goes again.
        VLIBCSzListRemove(*ppList, idx);
        return -1;
    }
    return 0;
}
