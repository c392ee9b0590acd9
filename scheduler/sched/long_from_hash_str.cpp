// LongFromHashStr: a signed field from decimal text (what follows the
// number is ignored; no digits give 0).
#include <stdint.h>
#include <stdlib.h>

#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_sched.h"

extern "C" int LongFromHashStr(void *private_data, const char *str)
{
    if (!VEMO_ARG_OK(((void *)0) != private_data, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != str, 0)) return -1;
    *static_cast<int32_t *>(private_data) = vemo::LeadingSignedInt(str);
    return 0;
}
