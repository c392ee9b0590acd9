// space_is_crashed: whether a space cannot be used.
#include "vemo_space.h"

extern "C" int space_is_crashed(const SPACE_INFO *pSpace)
{
    if (!pSpace) return 1;
    const int bad = SPACE_STATUS_RAID_CRASHED | SPACE_STATUS_VG_ABNORMAL | SPACE_STATUS_BUILDING;
    return pSpace->status > 0 && (pSpace->status & bad) ? 1 : 0;
}
