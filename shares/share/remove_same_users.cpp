// RemoveSameUsers: drops repeated and empty items of a comma-separated user
// list, in place.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

// Splits the list at commas, uses each non-empty item as a hash key so repeats collapse, then
// joins the enumerated keys back into the caller's buffer. Returns 1 after a rewrite, 0 for an
// empty string and -1 on failure. Items are not trimmed.
extern "C" int RemoveSameUsers(char *szUserList)
try {
    if (NULL == szUserList) {
        VEMO_LOG("szUserList is NULL!!\n");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if ('\0' == szUserList[0]) return 0;
    SzHash *pHash = VLIBCSzHashAlloc(1024);
    SzList *pList = VLIBCSzListAlloc(512);
    int ret = -1;
    if (pHash && pList) {
        bool ok = true;
        const std::string list(szUserList);
        size_t at = 0;
        // For "a,,b" (size 4), at goes 0, 2, 3, then 5, which ends the loop; the empty item at 2
        // is skipped.
        while (ok && at <= list.size()) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos) comma = list.size();
            std::string item = list.substr(at, comma - at);
            if (!item.empty()) ok = VLIBCSzHashSetValue(&pHash, item.c_str(), "") >= 0;
            at = comma + 1;
        }
        if (ok && VLIBCSzHashEnumKey(pHash, &pList) >= 0) {
            // The distinct items are never longer than the input.
            std::string out;
            for (int i = 0; i < pList->nItem; ++i) {
                if (i) out += ',';
                out += VLIBCSzListGet(pList, i);
            }
            // The buffer is written only here, after every step that can return -1, so a failed
            // call leaves the list as it was. The extra byte is the terminator; a list of only
            // commas becomes "" and still returns 1.
            std::memcpy(szUserList, out.c_str(), out.size() + 1);
            ret = 1;
        }
    } else {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
    }
    VLIBCSzListFree(pList);
    VLIBCSzHashFree(pHash);
    return ret;
}
VEMO_GUARD_END(-1)
