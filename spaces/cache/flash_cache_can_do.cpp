// FlashCache_CanDo: whether a layer action suits the flash-cache layer.
#include "vemo_flashcache_lib.h"

extern "C" int FlashCache_CanDo(const VSPACE_LAYER_CANDO *pReq)
{
    if (!pReq) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    if (pReq->spaceType != SPACE_TYPE_VOLUME && pReq->spaceType != SPACE_TYPE_ISCSI_LUN) return 0;
    if (pReq->flag & 0x1) return 1;
    // Creating, loading and resizing need the space's cache entry.
    switch (pReq->action) {
    case VSPACE_ACTION_CREATE:
    case VSPACE_ACTION_LOAD:
    case 4:
        return pReq->pConfEntry ? 1 : 0;
    default:
        return 1;
    }
}
