// VLIBCBdbDbtEncode: scrambles (and so unscrambles) a record into a buffer.
#include <string.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Copies a record in scrambled form to the caller's buffer, with *pcbOut giving the capacity on
// entry and the record's size on success.
extern "C" int VLIBCBdbDbtEncode(const BdbDbt *pDbt, void *pOut, size_t *pcbOut)
{
    if (!pDbt || (!pDbt->data && pDbt->size)) {
        VEMO_BAD_ARG(NULL != pDbt, 0);
        return -1;
    }
    if (!pOut) {
        VEMO_BAD_ARG(((void *)0) != ppData, 0);
        return -1;
    }
    if (!pcbOut) {
        VEMO_BAD_ARG(NULL != pcbData, 0);
        return -1;
    }
    if (*pcbOut < pDbt->size) {
        VEMO_LOG("iLen is not enough!!");
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    unsigned char *out = static_cast<unsigned char *>(pOut);
    if (pDbt->size && !vemo::BdbScramble(static_cast<const unsigned char *>(pDbt->data), out, pDbt->size))
        return -1;
    // The rest of the buffer is cleared while *pcbOut still holds the capacity, so this must come
    // before the size is stored there.
    memset(out + pDbt->size, 0, *pcbOut - pDbt->size);
    *pcbOut = pDbt->size;
    return 0;
}
