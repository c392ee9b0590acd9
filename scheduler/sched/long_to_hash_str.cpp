// LongToHashStr: a signed field as decimal text.
#include <stdint.h>
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

// Prints an int32_t through a cast to long that matches %ld; snprintf cuts the text to cbStr, and
// 0 is returned even then.
extern "C" int LongToHashStr(const void *private_data, char *str, size_t cbStr)
{
    if (!VEMO_ARG_OK(((void *)0) != private_data, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != str, 0)) return -1;
    snprintf(str, cbStr, "%ld", static_cast<long>(*static_cast<const int32_t *>(private_data)));
    return 0;
}
