#include "vemo_smart.h"

// Every disk of the box is reached through the ATA command set.
extern "C" int disk_interface_type_get(const char *szDevPath)
{
    (void)szDevPath;
    return DISK_INTERFACE_ATA;
}
