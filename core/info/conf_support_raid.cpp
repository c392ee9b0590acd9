// VLIBCConfSupportRaid: whether the box supports RAID (read once per process).
#include "vemo_info.h"
#include "vlibc_info.h"

extern "C" int VLIBCConfSupportRaid(void)
{
    static vemo::InfoCapabilityCache cache;
    return vemo::InfoCachedCapability("supportraid", &cache);
}
