
/*
 * Deletes all, the data or the system partitions of a disk with one sfdisk run, then calls
 * partition_table_add even when that run failed. A failure of either step makes the answer -1.
 */
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_sfdisk.h"
#include "vemo_partition.h"

extern "C" int partition_clean(const char *szDisk, int kind)
{
    if (!szDisk) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::vector<std::string> args;
    switch (kind) {
    case PARTITION_CLEAN_ALL:
        args = {"--fast-delete", "-1", szDisk};
        break;
    case PARTITION_CLEAN_DATA:
        args = {"--fast-delete", "3:128", szDisk};
        break;
    case PARTITION_CLEAN_SYSTEM:
        args = {"--fast-delete", "1:2", szDisk};
        break;
    // An unknown kind leaves args empty, so nothing is deleted and only partition_table_add runs.
    default:
        break;
    }
    int result = 0;
    if (!args.empty() && vemo::sfdisk::Run(args) != 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to do '%s'", vemo::sfdisk::CommandLine(args).c_str());
        result = -1;
    }
    if (partition_table_add(szDisk) != 0) result = -1;
    return result;
}
