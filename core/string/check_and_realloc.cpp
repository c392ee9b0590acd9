// VLIBCCheckAndRealloc: makes a growing buffer hold at least cbNeed bytes.
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

// Allocates when there is no block, grows when the block is too small, and otherwise leaves it
// alone. Pointer and size are updated together.
extern "C" int VLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed)
{
    if (!ppData || cbNeed == 0 || !pcbAlloc) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Without a block the old size is ignored. This first block comes zeroed; bytes added by later
    // growth do not.
    if (!*ppData) {
        *ppData = calloc(1, cbNeed);
        if (!*ppData) {
            VEMO_LOG("NULL == *ppData, NULL == malloc(%zd). errno=%d/%m", static_cast<ssize_t>(cbNeed), errno);
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        *pcbAlloc = cbNeed;
        return 0;
    }
    if (*pcbAlloc == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The block never shrinks: 100 bytes held and 60 needed changes nothing.
    if (*pcbAlloc >= cbNeed) return 0;
    *ppData = VLIBCReallocf(*ppData, cbNeed);
    if (!*ppData) {
        VEMO_LOG("NULL != *ppData, cbNeed=[%zd] > *pcbAlloc=[%zd]. errno=%d/%m", static_cast<ssize_t>(cbNeed),
                 static_cast<ssize_t>(*pcbAlloc), errno);
        // VLIBCReallocf has already freed the old block, so the size goes to 0 to match the null
        // pointer.
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        *pcbAlloc = 0;
        return -1;
    }
    *pcbAlloc = cbNeed;
    return 0;
}
