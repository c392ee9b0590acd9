// space_disk_is_in_use: whether a disk of the list belongs to a volume, an
// iSCSI LUN or a storage pool.
#include "private/vemo_guarded.h"
#include "vemo_space_task.h"

extern "C" int space_disk_is_in_use(SzList *pDisks)
try {
    if (!pDisks) return 0;
    SPACE_INFO *spaces = NULL;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI_LUN | SPACE_TYPE_STORAGE_POOL, &spaces) < 0) {
        VEMO_LOG("Failed to enum spaces'");
        return -1;
    }
    int used = 0;
    for (int i = 0; !used && i < pDisks->nItem; ++i) {
        SPACE_FILTER filter{};
        filter.szDisk = VLIBCSzListGet(pDisks, i);
        used = space_info_search(spaces, &filter, NULL) == 1 ? 1 : 0;
    }
    space_info_free(spaces);
    return used;
}
VEMO_GUARD_END(-1)
