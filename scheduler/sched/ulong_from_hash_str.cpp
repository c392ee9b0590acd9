// ULongFromHashStr: an unsigned field from decimal text; text after the
// number is refused (the number read is kept).
#include <stdint.h>
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int ULongFromHashStr(void *private_data, const char *str)
{
    if (!VEMO_ARG_OK(((void *)0) != private_data, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != str, 0)) return -1;
    char *end = nullptr;
    *static_cast<uint32_t *>(private_data) = static_cast<uint32_t>(strtoul(str, &end, 10));
    if (end && *end != '\0') {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    return 0;
}
