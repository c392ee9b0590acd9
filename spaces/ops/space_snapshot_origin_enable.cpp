// space_snapshot_origin_enable: switches the snapshot-origin layer on and
// puts it on every volume.
#include "private/vemo_log.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"
#include "vlibc_info.h"

namespace {

// Writes the setting first, then creates the layer on one volume after another, carrying on past
// volumes that fail. If the outcome counts as a failure, the setting is written back to "no", but
// layers already created are not removed.
constexpr const char kKey[] = "enable_snapshot_origin";

}  // namespace

extern "C" int space_snapshot_origin_enable(void)
{
    bool ok = false;
    if (VLIBCINFOSetKeyValue(kKey, "yes") != 0) {
        VEMO_LOG("failed to set key value [%s] to yes", kKey);
    } else {
        SPACE_INFO *list = nullptr;
        if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &list) < 0) {
            VEMO_LOG("Space enumeration fail");
        } else {
            int done = 0, failed = 0;
            for (SPACE_INFO *s = list; s; s = s->next) {
                char top[VSPACE_DEVICE_SIZE] = "";
                if (virtual_space_create(s, VSPACE_LAYER_SNAPSHOT_ORG, nullptr, top, sizeof(top)) == 0) {
                    done++;
                } else {
                    VEMO_LOG_ERRSTATE("failed to create snapshot-origin on [%s] ", s->szReference);
                    failed++;
                }
            }
            space_info_free(list);
            // One success is enough: 1 done and 3 failed passes, 0 done and 2 failed does not.
            // With no volumes both counts are 0, which also passes.
            ok = done > 0 || failed == 0;
        }
    }
    if (ok) return 0;
    if (VLIBCINFOSetKeyValue(kKey, "no") != 0) VEMO_LOG("failed to set key value [%s] to yes", kKey);
    return -1;
}
