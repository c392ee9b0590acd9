// VLIBCMResultAlloc: a new, empty plug-in result record.
#include <stdlib.h>

#include "vlibc_mresult.h"

#include "private/vemo_log.h"

namespace {
constexpr int kNewRecordSize = 80;  // room for 16 items
}

extern "C" MResult *VLIBCMResultAlloc(void)
{
    MResult *p = static_cast<MResult *>(calloc(1, kNewRecordSize));
    if (!p) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    p->cbAlloc = kNewRecordSize;
    return p;
}
