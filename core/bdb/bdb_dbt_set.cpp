// VLIBCBdbDbtSet: points a record descriptor at data.
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbDbtSet(BdbDbt *pDbt, const void *pData, size_t cbData)
{
    if (!pDbt || (!pData && cbData)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pDbt->data = const_cast<void *>(pData);
    pDbt->size = cbData;
    return 0;
}
