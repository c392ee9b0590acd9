// space_reuse_id_unused_get: the first reuse id no space meta record
// carries.
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_space_names.h"

// Asks space_path_unused_get for one name in a temporary list and copies it out. The item count is
// checked as well as the result, because that call can return 0 with an empty list.
extern "C" int space_reuse_id_unused_get(char *szBuf, int cbBuf)
try {
    if (!szBuf || cbBuf <= 0) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SzList *ids = VLIBCSzListAlloc(128);
    if (!ids) {
        VEMO_LOG("Failed to allocate list, errno=%X", VLIBCErrorStateCode());
        return -1;
    }
    int rc = -1;
    if (space_path_unused_get(SPACE_PATH_REUSE_ID, 1, &ids) != 0) {
        VEMO_LOG("failed to find RAID path");
    } else if (ids->nItem < 1) {
        VEMO_LOG("failed to get unused ID from list");
    } else if (strlen(VLIBCSzListGet(ids, 0)) >= static_cast<size_t>(cbBuf)) {
        // A cut id would be another space's id.
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
    } else {
        strcpy(szBuf, VLIBCSzListGet(ids, 0));
        rc = 0;
    }
    VLIBCSzListFree(ids);
    return rc;
}
VEMO_GUARD_END(-1)
