// VLIBCryptSzEncrypt: scramble a text and encode it in base64.
#include <stdlib.h>
#include <string.h>

#include "vlibc_encoding.h"

#include "vemo_base64.h"
#include "private/vemo_log.h"

// Scrambles the text into a temporary buffer and writes that as base64 to the caller's, returning
// szEncrypted or null. The capacity is checked up front because the encoder stops early at a short
// buffer and still reports success.
extern "C" char *VLIBCryptSzEncrypt(const char *szPlain, char *szEncrypted, size_t cbEncrypted)
{
    if (!VEMO_ARG_OK(((void *)0) != szPlain, 0)) {
        return nullptr;
    }
    if (!VEMO_ARG_OK(NULL != szEncrypted, 0)) {
        return nullptr;
    }
    const size_t len = strlen(szPlain);
    if (cbEncrypted < vemo::Base64EncodedLength(len) + 1) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    // The extra byte keeps the request above zero for an empty text, where calloc could return
    // null.
    size_t cb = len + 1;
    unsigned char *scrambled = static_cast<unsigned char *>(calloc(1, cb));
    if (!scrambled) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    char *ret = nullptr;
    if (VEMOBufCrypt(szPlain, len, scrambled, &cb) == 0 &&
        VEMOEncodingBase64Encode(scrambled, len, szEncrypted, cbEncrypted, 0, 0))
        ret = szEncrypted;
    memset(scrambled, 0, len + 1);
    free(scrambled);
    return ret;
}
