// VLIBCConfSupportRaidGroup: whether the box supports RAID groups (read once
// per process).
#include "vemo_info.h"
#include "vlibc_info.h"

extern "C" int VLIBCConfSupportRaidGroup(void)
{
    static vemo::InfoCapabilityCache cache;
    return vemo::InfoCachedCapability("supportraidgroup", &cache);
}
