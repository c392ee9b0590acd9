// VLIBCStrSet: printf into the caller's growing buffer or a new one.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" char *VLIBCStrSet(char *szBuf, size_t *pcbAlloc, size_t *pcchOut, const char *format, ...)
{
    if (!VEMO_ARG_OK(((void *)0) != format, 0)) {
        return nullptr;
    }
    size_t cb;
    if (szBuf) {
        if (!VEMO_ARG_OK(((void *)0) != pcbAlloc, 0)) {
            return nullptr;
        }
        cb = *pcbAlloc;
    } else {
        cb = 256;
        szBuf = static_cast<char *>(malloc(cb));
        if (!szBuf) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    va_list args;
    va_start(args, format);
    int r;
    do {
        // Every try formats from a fresh copy of the arguments.
        va_list tryArgs;
        va_copy(tryArgs, args);
        r = VLIBCStrVSet(&szBuf, &cb, pcchOut, format, tryArgs);
        va_end(tryArgs);
    } while (r == 1);
    va_end(args);
    if (pcbAlloc) *pcbAlloc = cb;
    return r == 0 ? szBuf : nullptr;
}
