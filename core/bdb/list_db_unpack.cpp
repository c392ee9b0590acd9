// VLIBCListDBUnpack: a new list from a packed image read from a database.
#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"
#include "vlibc_bdb.h"

extern "C" SzList *VLIBCListDBUnpack(const void *pImage, size_t cbImage)
{
    if (!pImage || !cbImage) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    // Stored values come from files: nothing of the image is used before
    // it is known to fit.
    if (!vemo::SzListImageCheck(pImage, cbImage)) {
        VEMO_LOG("packed list image of %zu bytes refused", cbImage);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return nullptr;
    }
    return vemo::SzListImageRead(pImage, cbImage);
}
