// space_snapshot_origin_disable: takes the snapshot-origin layer off every
// volume; the setting is left as it is.
#include "private/vemo_log.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"

extern "C" int space_snapshot_origin_disable(void)
{
    SPACE_INFO *list = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &list) < 0) {
        VEMO_LOG("Space enumeration fail");
        return -1;
    }
    for (SPACE_INFO *s = list; s; s = s->next) {
        char top[VSPACE_DEVICE_SIZE] = "";
        if (virtual_space_delete(s, VSPACE_LAYER_SNAPSHOT_ORG, top, sizeof(top)) != 0)
            VEMO_LOG_ERRSTATE("failed to delete snapshot_origin on [%s] ", s->szReference);
    }
    space_info_free(list);
    return 0;
}
