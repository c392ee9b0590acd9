// VEMOBufEncrypt: scramble a buffer.
#include "vlibc_encoding.h"

extern "C" int VEMOBufEncrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut)
{
    return VEMOBufCrypt(pIn, cbIn, pOut, pcbOut);
}
