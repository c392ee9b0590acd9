// UPDTIsFixedPartition: the partitions that keep their place and size.
#include <strings.h>

#include "updater/boot/flash/updt_flash.h"

extern "C" int UPDTIsFixedPartition(const char *szName)
{
    static const char *const kFixed[] = {"vemocfg", "vendor", "RedBoot Config", "FIS Directory"};
    if (!szName) return 0;
    for (const char *fixed : kFixed)
        if (strcasecmp(fixed, szName) == 0) return 1;
    return 0;
}
