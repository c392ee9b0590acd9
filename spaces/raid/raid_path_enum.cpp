// raid_path_enum: appends "/dev/mdN" of every array the md driver knows.
#include <glob.h>
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Takes candidates from sysfs and keeps those whose device raid_is_detected confirms with 1.
// Finding no candidate is a success that adds nothing. If a push fails the call returns -1, and
// nothing here takes back the paths pushed before.
extern "C" int raid_path_enum(SzList **ppList)
{
    if (!VEMO_ARG_OK(NULL != ppList && NULL != *ppList, 0)) return -1;
    const char *pattern = "/sys/block/md*";
    glob_t g{};
    int rc = glob(pattern, 0, nullptr, &g);
    if (rc == GLOB_NOMATCH) {
        globfree(&g);
        return 0;
    }
    if (rc != 0) {
        VEMO_LOG("failed to glob '%s', errno=%m", pattern);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        globfree(&g);
        return -1;
    }
    for (size_t i = 0; i < g.gl_pathc; ++i) {
        int md = -1;
        char tail = 0;
        // The extra %c catches text after the number: "md0" converts one item and passes, while
        // "md0p1" converts two and is skipped.
        if (sscanf(g.gl_pathv[i], "/sys/block/md%d%c", &md, &tail) != 1 || md < 0) {
            VEMO_LOG("Failed to parse raid path %s, errno=%m", g.gl_pathv[i]);
            continue;
        }
        char path[32];
        snprintf(path, sizeof path, "/dev/md%d", md);
        // Both 0 and -1 from the check just leave the array out; neither ends the enumeration.
        if (raid_is_detected(path) == 1 && VLIBCSzListPush(ppList, path) < 0) {
            globfree(&g);
            return -1;
        }
    }
    globfree(&g);
    return 0;
}
