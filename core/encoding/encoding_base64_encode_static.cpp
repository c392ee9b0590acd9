// VEMOEncodingBase64EncodeStatic: base64 into a static buffer.
#include <string.h>

#include "vlibc_encoding.h"

#include "vemo_base64.h"
#include "private/vemo_log.h"

namespace {
// One buffer is shared by all calls: a later successful one overwrites the text returned earlier,
// and the caller must not free it.
char g_base64Static[VEMO_BASE64_STATIC_SIZE];
}

extern "C" char *VEMOEncodingBase64EncodeStatic(const void *pIn, size_t cbIn, int blStopAtNul)
{
    if (!pIn) return nullptr;
    size_t cb = cbIn;
    if (blStopAtNul) {
        const void *nul = memchr(pIn, 0, cbIn);
        if (nul) cb = static_cast<const char *>(nul) - static_cast<const char *>(pIn);
    }
    // Refuse rather than hand back a cut encoding.
    if (cb > (sizeof g_base64Static - 1) / 4 * 3) {
        VEMO_LOG("input of %zu bytes does not fit the static buffer", cb);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    // The cut at a NUL is already made in cb, so the encoder is told not to look for one.
    VEMOEncodingBase64Encode(pIn, cb, g_base64Static, sizeof g_base64Static, 0, 0);
    return g_base64Static;
}
