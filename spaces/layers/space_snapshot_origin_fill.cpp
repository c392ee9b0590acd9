// space_snapshot_origin_fill: the origin devices of the volumes of a list,
// as the device mapper shows them.
#include <string.h>
#include <sys/stat.h>

#include "vemo_by_name_allowed.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace_snapshot_origin.h"

extern "C" int space_snapshot_origin_fill(SPACE_INFO *pList)
{
    if (!pList) return -1;
    for (SPACE_INFO *s = pList; s; s = s->next) {
        if (s->type != SPACE_TYPE_VOLUME) continue;
        char *path = snapshot_origin_path_get(s->szReference);
        struct stat st;
        if (path && vemo::spaces::DeviceStat(path, &st) == 0 && S_ISBLK(st.st_mode) &&
            strlen(path) < sizeof(s->szSnapOrgDevice))
            memcpy(s->szSnapOrgDevice, path, strlen(path) + 1);
        snapshot_origin_path_free(path);
    }
    return 0;
}
