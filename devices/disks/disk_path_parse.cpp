// Where a disk or partition sits: bay, container, expansion-unit port and
// partition number.
#include "vemo_disk.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ebox.h"
#include "vemo_external.h"

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// The place + 1 of an expansion-unit disk in its unit's disk list, which
// holds whole-disk paths; 0 when no unit lists it.
int EunitDiskIndex(const char *szArg)
{
    // Both forms of the name are accepted, but the unit lists need the full path, so sdga becomes
    // /dev/sdga.
    char szPath[32];
    if (strncmp(szArg, "/dev", 4) == 0) snprintf(szPath, sizeof(szPath), "%s", szArg);
    else snprintf(szPath, sizeof(szPath), "/dev/%s", szArg);
    // A partition counts as its whole disk.
    char szDisk[32];
    if (disk_partition_num_remove(szPath, szDisk, sizeof(szDisk)) < 0) return 0;
    char szUnit[32];
    int pos = ebox_disk_unit_name_get(szDisk, szUnit, sizeof(szUnit));
    // A negative position means not found and becomes 0, which leaves 1 and up for real places.
    return pos < 0 ? 0 : pos + 1;
}

}  // namespace

// The port type decides how the letters after "sd" are read, and the digits give the partition
// number. The result is built in a local record and copied out at the end, so *pInfo is unchanged
// on failure.
extern "C" int disk_path_parse(const char *szPath, DISK_PATH_INFO *pInfo)
{
    if (!szPath || !pInfo) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DISK_PORT_TYPE portType = external_disk_port_check(szPath);
    if (portType == DISK_PORT_TYPE_INVALID) {
        VEMO_LOG("bad paramters: unknown device, disk path: %s", szPath);
        return -1;
    }
    const char *szName = szPath;
    if (strncmp(szName, "/dev/", 5) == 0) szName += 5;

    char szScratch[32];
    // Only the number is used; a whole disk such as sda gives 0.
    int partNum = disk_partition_num_get(szName, szScratch, sizeof(szScratch));
    if (partNum < 0) {
        VEMO_LOG("bad paramters: unknown device, disk path: %s", szPath);
        return -1;
    }

    DISK_PATH_INFO info = {0, DISK_CONTAINER_INTERNAL, 0, partNum};
    int container;
    // If the port type has no container of its own, the internal one set above stays.
    if (disk_port_type_to_container(portType, &container) == 0) info.container = container;

    const char *p = szName;
    if (strncmp(p, "sd", 2) == 0) p += 2;

    switch (portType) {
    case DISK_PORT_TYPE_EUNIT:
        // The first letter gives the unit's port. In sdga3 the g gives container 7, and the a
        // after it means the place comes from the unit's disk list. With a single letter, as in
        // sdg, the disk index is 7 too.
        info.cnrIdx = *p - 'a' + 1;
        if (IsLower(p[1])) info.diskIdx = EunitDiskIndex(szPath);
        else info.diskIdx = info.cnrIdx;
        break;
    case DISK_PORT_TYPE_INTERNAL:
    case DISK_PORT_TYPE_ESATA:
    case DISK_PORT_TYPE_USB:
    case DISK_PORT_TYPE_CACHE:
        // The letter gives the index, counted from 1: sdb2 is disk 2, partition 2.
        info.diskIdx = *p - 'a' + 1;
        break;
    default:
        // An unexpected type is logged but still parsed by its letter, so the call succeeds.
        VEMO_LOG("Unknown diskType");
        info.diskIdx = *p - 'a' + 1;
        break;
    }
    *pInfo = info;
    return 0;
}
