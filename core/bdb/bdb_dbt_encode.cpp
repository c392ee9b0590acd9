// VLIBCBdbDbtEncode: scrambles (and so unscrambles) a record into a buffer.
#include <string.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Scrambles a record into a buffer of fixed size, which is never grown: *pcbData holds its
// capacity on entry and the record's length on success. An empty record is valid and may have null
// data.
extern "C" int VLIBCBdbDbtEncode(const BdbDbt *pDbt, void *ppData, size_t *pcbData)
{
    if (!VEMO_ARG_OK(NULL != pDbt, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != pDbt->data || 0 == pDbt->size, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != ppData, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != pcbData, 0)) {
        return -1;
    }
    if (*pcbData < pDbt->size) {
        VEMO_LOG("iLen is not enough!!");
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    unsigned char *out = static_cast<unsigned char *>(ppData);
    if (pDbt->size && !vemo::BdbScramble(static_cast<const unsigned char *>(pDbt->data), out, pDbt->size)) return -1;
    // Needs the capacity still in *pcbData: a 5-byte record in a 16-byte buffer clears the last
    // 11.
    memset(out + pDbt->size, 0, *pcbData - pDbt->size);
    *pcbData = pDbt->size;
    return 0;
}
