// VLIBCryptSzDecrypt: decode a base64 text and unscramble it.
#include <stdlib.h>
#include <string.h>

#include "vlibc_encoding.h"

#include "private/vemo_log.h"

namespace {

// The bytes that a base64 text decodes to (its padding taken off).
size_t DecodedLength(const char *sz, size_t len)
{
    // A partial group is rounded up to three bytes, so the result can exceed what gets decoded but
    // not fall short: 8 characters ending in "==" give 6 - 2 = 4, and 6 characters give 6.
    size_t n = (len + 3) / 4 * 3;
    if (len % 4 == 0 && len > 0) {
        if (sz[len - 1] == '=') n--;
        if (len > 1 && sz[len - 2] == '=') n--;
    }
    return n;
}

}  // namespace

extern "C" char *VLIBCryptSzDecrypt(const char *szEncrypted, char *szPlain, size_t cbPlain)
{
    if (!VEMO_ARG_OK(((void *)0) != szEncrypted, 0)) {
        return nullptr;
    }
    if (!VEMO_ARG_OK(NULL != szPlain, 0)) {
        return nullptr;
    }
    if (cbPlain > 0) szPlain[0] = '\0';
    const size_t len = strlen(szEncrypted);
    const size_t need = DecodedLength(szEncrypted, len);
    if (cbPlain < need + 1) {  // the text and its NUL
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    size_t cb = need + 1;
    unsigned char *decoded = static_cast<unsigned char *>(calloc(1, cb));
    if (!decoded) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    char *ret = nullptr;
    if (!VEMOEncodingBase64Decode(szEncrypted, len, decoded, &cb)) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
    } else {
        // The full capacity is passed because VEMOBufCrypt zeroes all of it before writing; as the
        // decoded length is at most need, a NUL always follows the text.
        size_t cbOut = cbPlain;
        if (VEMOBufCrypt(decoded, cb, szPlain, &cbOut) == 0) ret = szPlain;
        else szPlain[0] = '\0';
    }
    // The decoder has changed cb by now, so need + 1 stands for the whole allocation.
    memset(decoded, 0, need + 1);
    free(decoded);
    return ret;
}
