// raid_sync_action_get: what the md driver is doing with an array.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_sysfs.h"

// Reads the array's sync_action from sysfs and returns, through pAction, the position of the word
// in kWords: "idle" gives 0, "resync" 3, "recover" 6. Callers see these positions, so the order of
// the table must not change. The output stays untouched on -1.
extern "C" int raid_sync_action_get(int mdNum, int *pAction)
{
    if (mdNum < 0 || !pAction) return -1;
    const std::string path = "/sys/block/md" + std::to_string(mdNum) + "/md/sync_action";
    std::string line;
    int rc = vemo::raid::FirstLine(path, line, 127);
    if (rc < 0) {
        VEMO_LOG("open \"%s\" failed", path.c_str());
        return -1;
    }
    if (rc == 0) {
        VEMO_LOG("failed to get line from \"%s\"", path.c_str());
        return -1;
    }
    if (!line.empty()) line.pop_back();
    static const char *const kWords[] = {"idle", "frozen", "reshape", "resync", "check", "repair", "recover"};
    for (int i = 0; i < 7; ++i) {
        // The added 1 brings the word's terminator into the comparison, so a longer text such as
        // "idlex" does not pass for "idle".
        size_t n = std::min(line.size(), strlen(kWords[i]) + 1);
        if (strncmp(line.c_str(), kWords[i], n) == 0) {
            *pAction = i;
            return 0;
        }
    }
    return -1;
}
