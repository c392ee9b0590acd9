// ConfigUpdateRunSteps: walks one step table for one old build and one boot
// event.
#include "private/vemo_log.h"
#include "updater/migration/config_update.h"

extern "C" int ConfigUpdateRunSteps(unsigned int build, ConfigUpdateEvent event, const ConfigUpdateStep *pTable)
{
    if (!pTable) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    int result = 0;
    for (const ConfigUpdateStep *row = pTable; row->fn; row++) {
        if (event != CONFIG_UPDATE_ALL && event != row->event) continue;
        if (row->build == 0) {
            if (row->fn() < 0) {
                VEMO_LOG("failed to update config for version: %d", static_cast<int>(build));
                result = -1;
            }
            continue;
        }
        // A row is needed by every old build up to and including its own.
        if (row->build < build) continue;
        VEMO_LOG("update config for version: %d", static_cast<int>(row->build));
        if (row->fn() < 0) {
            VEMO_LOG("failed to exec %d", static_cast<int>(row->build));
            result = -1;
        }
    }
    return result;
}
