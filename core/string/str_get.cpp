// VLIBCStrGet: printf into a new heap text.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" char *VLIBCStrGet(const char *format, ...)
{
    if (!VEMO_ARG_OK(((void *)0) != format, 0)) {
        return nullptr;
    }
    size_t cb = 256;
    char *buf = static_cast<char *>(malloc(cb));
    if (!buf) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    int r;
    do {
        // Every try formats from a fresh copy of the arguments.
        va_list tryArgs;
        va_copy(tryArgs, args);
        r = VLIBCStrVSet(&buf, &cb, nullptr, format, tryArgs);
        va_end(tryArgs);
    } while (r == 1);
    va_end(args);
    return r == 0 ? buf : nullptr;
}
