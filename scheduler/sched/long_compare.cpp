// LongCompare: the order of two signed fields.
#include <stdint.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

// Orders two int32_t fields by comparison, not subtraction, so a pair such as INT32_MIN and 1
// cannot overflow; a null pointer gives -1.
extern "C" int LongCompare(const void *pVal1, const void *pVal2)
{
    if (!VEMO_ARG_OK(((void *)0) != pVal1, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pVal2, 0)) return -1;
    const int32_t a = *static_cast<const int32_t *>(pVal1), b = *static_cast<const int32_t *>(pVal2);
    return a < b ? -1 : (a > b ? 1 : 0);
}
