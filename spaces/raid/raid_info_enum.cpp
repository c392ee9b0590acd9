// raid_info_enum: reads every md array into a RAID list.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Lists the md paths, reads each array and collects the records, returning how many were kept.
// *ppList is written only on success and is null when no array was found.
extern "C" int raid_info_enum(RAID_LIST **ppList)
{
    if (!ppList) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *paths = VLIBCSzListAlloc(128);
    if (!paths) {
        VEMO_LOG("Failed to allocate list, errno=0x%X.\n", VLIBCErrorStateCode());
        return -1;
    }
    if (raid_path_enum(&paths) != 0) {
        VEMO_LOG("failed to enum RAID Path");
        VLIBCSzListFree(paths);
        return -1;
    }
    RAID_LIST *list = nullptr;
    int count = 0;
    for (int i = 0; i < paths->nItem; ++i) {
        const char *path = VLIBCSzListGet(paths, i);
        RAID_INFO *info = nullptr;
        const int rc = raid_info_get(path, &info);
        // The code is taken right after the call, before logging or another call can replace it.
        const int code = rc < 0 ? VLIBCErrorStateCode() : 0;
        // An array can vanish between the listing and the reading, so these codes only skip the
        // path. Any other failure gives up the whole list.
        if (rc == 0 || (rc < 0 && (code == 0xBE00 || code == VLIBERR_OPEN || code == VLIBERR_NO_DEVICE))) {
            VEMO_LOG("RAID not exist %s", path);
            continue;
        }
        if (rc < 0) {
            VEMO_LOG("Failed to get RAID information %s, errno=0X%X", path, code);
            VEMO_LOG("failed to enum RAID info");
            raid_list_free(list);
            VLIBCSzListFree(paths);
            return -1;
        }
        // A record that was not pushed still belongs to this loop, so it is freed and not counted.
        if (raid_list_push(&list, info) != 0) {
            raid_info_free(info);
            continue;
        }
        ++count;
    }
    VLIBCSzListFree(paths);
    *ppList = list;
    return count;
}
