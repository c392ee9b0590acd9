// VLIBCListDBPack: the packed image of a list, as stored in databases.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"
#include "vlibc_bdb.h"

extern "C" void *VLIBCListDBPack(const SzList *pList, size_t cbImage)
{
    if (!pList || !cbImage) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    // The image is the whole block: any other length would cut it or read
    // past its end.
    if (pList->cbTotal < SZLIST_HEADER_SIZE + 1 || cbImage != static_cast<size_t>(pList->cbTotal)) {
        VEMO_LOG("image length %zu does not match the list (%d bytes)", cbImage, (int)pList->cbTotal);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    void *pImage = malloc(cbImage);
    if (!pImage) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    vemo::SzListImageWrite(pList, pImage);
    if (!vemo::SzListImageCheck(pImage, cbImage)) {
        free(pImage);
        VEMO_LOG("damaged list refused for packing");
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return nullptr;
    }
    return pImage;
}
