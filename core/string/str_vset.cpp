// VLIBCStrVSet: one vsnprintf into a growing buffer.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

// Returns 0 when the text fitted, 1 when the buffer was enlarged and the caller must format again
// with fresh arguments, and -1 on failure.
extern "C" int VLIBCStrVSet(char **pszNew, size_t *pcbAlloc, size_t *pcchOut, const char *format, va_list args)
{
    if (!VEMO_ARG_OK(((void *)0) != pszNew, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != *pszNew, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != pcbAlloc, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 != *pcbAlloc, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != format, 0)) {
        return -1;
    }
    int r = vsnprintf(*pszNew, *pcbAlloc, format, args);
    if (r < 0) {
        VEMO_SET_ERR(VLIBERR_FORMAT);
        // A size of 0 makes VLIBCReallocf free the buffer, so the caller's pointer and size are
        // cleared with it.
        VLIBCReallocf(*pszNew, 0);
        *pszNew = nullptr;
        *pcbAlloc = 0;
        return -1;
    }
    if (pcchOut) *pcchOut = static_cast<size_t>(r);
    // The count leaves out the terminator: 255 characters fit in 256 bytes, while 256 were cut
    // short and need 257.
    if (static_cast<size_t>(r) < *pcbAlloc) return 0;

    size_t cbNew = static_cast<size_t>(r) + 1;
    *pszNew = static_cast<char *>(VLIBCReallocf(*pszNew, cbNew));
    if (!*pszNew) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        *pcbAlloc = 0;
        return -1;
    }
    *pcbAlloc = cbNew;
    return 1;
}
