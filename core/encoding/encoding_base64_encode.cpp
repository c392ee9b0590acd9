// VEMOEncodingBase64Encode: bytes to base64 text.
#include <string.h>

#include "vlibc_encoding.h"

#include "vemo_base64.h"

namespace vemo {
const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Returns 1 even if the output was cut at a group boundary, so callers must size the buffer
// themselves; 0 means a null argument.
extern "C" int VEMOEncodingBase64Encode(const void *pIn, size_t cbIn, char *szOut, size_t cbOut, int reserved,
                                        int blStopAtNul)
{
    (void)reserved;
    if (!pIn || !szOut) return 0;
    // Zeroing the whole buffer supplies the closing NUL, as the loop writes only base64
    // characters.
    memset(szOut, 0, cbOut);
    const unsigned char *in = static_cast<const unsigned char *>(pIn);
    if (blStopAtNul) {
        const void *nul = memchr(in, 0, cbIn);
        if (nul) cbIn = static_cast<const unsigned char *>(nul) - in;
    }
    const char *a = vemo::kBase64Alphabet;
    size_t o = 0;
    for (size_t i = 0; i < cbIn; i += 3) {
        if (o + 4 + 1 > cbOut) break;  // the group and the NUL must fit
        const size_t n = cbIn - i < 3 ? cbIn - i : 3;
        const unsigned b0 = in[i], b1 = n > 1 ? in[i + 1] : 0, b2 = n > 2 ? in[i + 2] : 0;
        // Bytes 77 and 97 ("Ma") give 19 'T', 16 + 6 = 22 'W', 4 'E' and then '='.
        szOut[o++] = a[b0 >> 2];
        szOut[o++] = a[((b0 & 0x03) << 4) | (b1 >> 4)];
        szOut[o++] = n > 1 ? a[((b1 & 0x0f) << 2) | (b2 >> 6)] : '=';
        szOut[o++] = n > 2 ? a[b2 & 0x3f] : '=';
    }
    return 1;
}
