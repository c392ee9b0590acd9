// space_info_get: the spaces of one path.
#include <syslog.h>

#include "private/vemo_log.h"
#include "vemo_space.h"

// Runs space_info_enum with the path as its only condition and folds the count into an answer: 1
// when spaces were found, 0 when none, -1 on bad parameters or failure. *ppList must be null on
// entry, and the caller frees what it receives.
extern "C" int space_info_get(const char *szPath, SPACE_INFO **ppList)
{
    if (!szPath || !ppList || *ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szPath = szPath;
    const int count = space_info_enum(&filter, ppList);
    if (count < 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to FILTER space info: %s", szPath);
        return -1;
    }
    return count > 0 ? 1 : 0;
}
