// VEMOBufCrypt: scramble (or unscramble: the same) a buffer.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "vlibc_encoding.h"

#include "private/vemo_log.h"
#include "vemo_scrambler.h"

extern "C" int VEMOBufCrypt(const void *pIn, size_t cbIn, void *pOut, size_t *pcbOut)
{
    if (!pIn || !pOut || !pcbOut) {
        VEMO_LOG_RAW(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, "VEMOBufCrypt", __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (*pcbOut < cbIn) {
        VEMO_LOG_RAW(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, "VEMOBufCrypt", __LINE__);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    const unsigned char *in = static_cast<const unsigned char *>(pIn);
    unsigned char *out = static_cast<unsigned char *>(pOut);
    // The output is zeroed first; work from a copy when the two overlap.
    std::vector<unsigned char> copy;
    if (out < in + cbIn && in < out + *pcbOut) {
        copy.assign(in, in + cbIn);
        in = copy.data();
    }
    VEMOCryptTableInit();
    if (!vemo::g_scrambler.ready) return -1;  // the key's reader set the code
    memset(out, 0, *pcbOut);
    for (size_t i = 0; i < cbIn; i++) out[i] = vemo::ScrambleByte(in[i], i);
    *pcbOut = cbIn;
    return 0;
}
