// virtual_space_impl_stage_check: one stage of a comparison walk with a
// mark carried between stages.
#include "vemo_vspace_table.h"

// Returns 0 or 1 for one stage and keeps its memory in *pMark: equal values in stage 1 set both
// mark and *pOut, and a later stage 3 with a=2, b=3 sets *pOut again because of that mark.
extern "C" int virtual_space_impl_stage_check(int stage, int a, int b, int *pMark, int *pOut)
{
    if (!VEMO_ARG_OK(NULL != pMark && NULL != pOut, stage)) return 0;
    switch (stage) {
    case 1:
        if (a != b) return 1;
        *pMark = 1;
        *pOut = 1;
        return 0;
    case 2:
        if (*pMark == 1) return 1;
        if (a == b) *pMark = 1;
        return 0;
    case 3:
        if (a == b) {
            *pMark = 1;
            return 1;
        }
        if (*pMark) *pOut = 1;
        return 0;
    case 4:
        VEMO_LOG("Unknown stage");
        return 0;
    default:
        return 0;
    }
}
