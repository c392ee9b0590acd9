// VEMOShareDBCheckExists: whether a key names a share of the database, with
// the stored spelling of its name.
#include <cstring>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"
#include "vemo_share_image.h"

namespace img = vemo::share_image;

// Looks szKey up exactly as given and returns 1 for a hit and 0 for everything else, so only the
// error state tells an absent share from a failed read or a short buffer. With cbName 0 or less,
// just the key is tested.
extern "C" int VEMOShareDBCheckExists(VEMO_SHARE_DB *pShareDb, const char *szKey, int cbKey, char *szName, int cbName)
{
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != szKey && 0 <= cbKey, 0)) return 0;
    if (!VEMO_ARG_OK(0 >= cbName || NULL != szName, cbName)) return 0;
    if (szName && cbName > 0) szName[0] = '\0';
    void *pValue = nullptr;
    size_t cbValue = 0;
    long pos = 0;
    int found = vemo::ShareDbRead(pShareDb, "the existence check of a share", [&] {
        // The key's NUL is counted in its length, so szKey must have cbKey + 1 readable bytes.
        int r = VLIBCBdbGet(pShareDb->pDb, szKey, static_cast<size_t>(cbKey) + 1, &pValue, &cbValue);
        if (0 == r && szName && cbName > 0) {
            pos = img::TextPos(static_cast<const unsigned char *>(pValue), cbValue, 0);
            // Tested inside the read, so a malformed record fails the read itself, not just the
            // copy below.
            if (pos < 0) {
                VEMO_SET_ERR(VLIBERR_BAD_DATA);
                r = -1;
            }
        }
        return r;
    });
    if (found < 0) {
        // Only an absent key means no such share.
        if (VLIBCErrorStateCode() == VLIBERR_NOT_FOUND) VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
        VLIBCBdbDataFree(pValue);
        return 0;
    }
    int ret = 1;
    if (szName && cbName > 0) {
        const char *szStored = static_cast<const char *>(pValue) + pos;
        size_t len = std::strlen(szStored);
        // A five-byte name needs cbName 6; with 5 the result is 0 and szName stays empty.
        if (len + 1 > static_cast<size_t>(cbName)) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            ret = 0;
        } else {
            std::memcpy(szName, szStored, len + 1);
        }
    }
    VLIBCBdbDataFree(pValue);
    return ret;
}
