// VEMOBufDecrypt: unscramble a buffer (the scrambler is its own inverse).
#include "vlibc_encoding.h"

extern "C" int VEMOBufDecrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut)
{
    return VEMOBufCrypt(pIn, cbIn, pOut, pcbOut);
}
