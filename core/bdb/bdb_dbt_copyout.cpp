// VLIBCBdbDbtCopyout: copies a record into the caller's growing buffer.
#include <string.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"
#include "vlibc_string.h"

extern "C" int VLIBCBdbDbtCopyout(const BdbDbt *pDbt, void **ppData, size_t *pcbData, int decode)
{
    if (!pDbt || !ppData || !pcbData || (!pDbt->data && pDbt->size)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // One byte more than the record, always zero: keys and texts stored
    // without their NUL still read as terminated strings.
    if (VLIBCCheckAndRealloc(ppData, pcbData, pDbt->size + 1) != 0) {
        VEMO_LOG("VLIBCCheckAndRealloc failed. vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    unsigned char *out = static_cast<unsigned char *>(*ppData);
    const unsigned char *in = static_cast<const unsigned char *>(pDbt->data);
    if (pDbt->size) {
        if (!decode) memcpy(out, in, pDbt->size);
        else if (!vemo::BdbScramble(in, out, pDbt->size)) return -1;
    }
    out[pDbt->size] = '\0';
    *pcbData = pDbt->size;
    return 0;
}
