// The unit name and place of an expansion-unit disk.
// Placeholder: answers as a box without expansion units (no unit lists
// the disk).
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_disk_unit_name_get(const char *szDevPath, char *szName, size_t cbName)
{
    if (!szDevPath || !szName || cbName == 0) return -1;
    VEMO_LOG("%s is not built yet; no unit lists %s", __func__, szDevPath);
    return -1;
}
