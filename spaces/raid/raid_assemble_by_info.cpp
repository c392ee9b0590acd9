// raid_assemble_by_info: assembles an array from its record's members.
#include <errno.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Copies the record's member paths into a list and passes them to raid_assemble, never with force.
// The list belongs to this function and is freed on each way out once it exists. A record without
// members is refused by raid_assemble.
extern "C" int raid_assemble_by_info(const RAID_INFO *pInfo)
{
    if (!pInfo) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SzList *devices = VLIBCSzListAlloc(0);
    if (!devices) {
        VEMO_LOG("Failed to allocate, errno=0x%X", errno);
        return -1;
    }
    for (const RAID_DISK *d = pInfo->pDisks; d; d = d->next) {
        if (VLIBCSzListPush(&devices, d->szPath) < 0) {
            VEMO_LOG("Failed to allocate, errno=0x%X", errno);
            VLIBCSzListFree(devices);
            return -1;
        }
    }
    RAID_ASSEMBLE_INFO req{};
    req.szMdPath = pInfo->szPath;
    // An empty UUID becomes null, because raid_assemble adds "-u" for any non-null pointer.
    req.szUUID = pInfo->szUUID[0] ? pInfo->szUUID : nullptr;
    req.force = 0;
    req.pDevices = devices;
    const int rc = raid_assemble(&req);
    VLIBCSzListFree(devices);
    if (rc != 0) {
        VEMO_LOG("Failed to assemble %s", pInfo->szPath);
        return -1;
    }
    return 0;
}
