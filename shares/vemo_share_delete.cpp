// VEMOShareDelete: placeholder; fails as a box that cannot do it yet.
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_error.h"

extern "C" int VEMOShareDelete(const char **rgszNames, int nShares, int blRemoveData, struct MResult **ppMResult)
{
    (void)rgszNames;
    (void)nShares;
    (void)blRemoveData;
    (void)ppMResult;
    VEMO_LOG("VEMOShareDelete is not built yet");
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}
