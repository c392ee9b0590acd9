// service_conf_enum: reads every service definition file of the selected directories.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_conf.h"

namespace {

// Reads one directory in name order; the number of files that parsed.
int ReadDirectory(const char *szDir, VEMO_SERVICE_CONF **ppList)
{
    struct dirent **entries = nullptr;
    // scandir allocates the array and each entry, hence the free in every pass of the loop and the
    // one after it.
    int n = scandir(szDir, &entries, nullptr, alphasort);
    if (n < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        // A directory that cannot be read counts as 0 files, so the other location is still tried.
        return 0;
    }
    int count = 0;
    for (int i = 0; i < n; i++) {
        const char *name = entries[i]->d_name;
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
            char path[4096];
            // snprintf returns the length it needed, so a path of 4096 characters or more is
            // skipped instead of being opened cut short.
            if (snprintf(path, sizeof path, "%s/%s", szDir, name) < static_cast<int>(sizeof path) &&
                service_conf_get(path, ppList) == 0)
                count++;
        }
        free(entries[i]);
    }
    free(entries);
    return count;
}

}  // namespace

extern "C" int service_conf_enum(VEMO_SERVICE_CONF **ppList, int location)
try {
    if (!ppList || !(location & (SERVICE_CONF_LOC_SYSTEM | SERVICE_CONF_LOC_PACKAGE))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int count = 0;
    // service_conf_get puts each file at the head of the list, so package files come before system
    // files, each group in reverse name order.
    if (location & SERVICE_CONF_LOC_SYSTEM) count += ReadDirectory(SERVICE_CONF_DIR_SYSTEM, ppList);
    if (location & SERVICE_CONF_LOC_PACKAGE) count += ReadDirectory(SERVICE_CONF_DIR_PACKAGE, ppList);
    return count;
}
VEMO_GUARD_END(-1)
