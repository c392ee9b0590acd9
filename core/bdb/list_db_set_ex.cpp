// VLIBCListDBSetEx: stores a list's packed image under its upper-cased name.
#include <stdlib.h>

#include <string>

#include "private/vemo_log.h"
#include "vlibc_bdb.h"
#include "vlibc_unicode.h"

extern "C" int VLIBCListDBSetEx(BdbHandle *pDb, const char *szName, const SzList *pList, int special)
{
    if (!pDb || !szName || !*szName || !pList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int len = VLIBCUnicodeUTF8StrUpper(szName, nullptr, 0);
    if (len < 0) return -1;
    // '#' (for a bookkeeping record), the upper-cased name and its NUL.
    std::string key(static_cast<size_t>(len) + 2, '\0');
    size_t start = special ? 1 : 0;
    key[0] = '#';
    if (VLIBCUnicodeUTF8StrUpper(szName, &key[start], len + 1) != len) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    size_t cbKey = start + static_cast<size_t>(len) + 1;
    void *pImage = VLIBCListDBPack(pList, static_cast<size_t>(pList->cbTotal));
    if (!pImage) return -1;
    int ret = VLIBCBdbSet(pDb, key.data(), cbKey, pImage, static_cast<size_t>(pList->cbTotal));
    free(pImage);
    return ret;
}
