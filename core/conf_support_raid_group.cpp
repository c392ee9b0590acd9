// VLIBCConfSupportRaidGroup: whether the box supports RAID groups (read once
// per process).
#include "private/vemo_info.h"
#include "vlibc_info.h"

extern "C" int VLIBCConfSupportRaidGroup(void)
{
    static vemo::InfoCapabilityCache cache;
    return vemo::InfoCachedCapability("supportraidgroup", &cache);
}
