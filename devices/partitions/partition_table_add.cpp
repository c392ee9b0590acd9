/*
 * Has sfdisk put an ms-dos signature on a disk; any non-zero result of the command becomes -1.
 */
#include "private/vemo_log.h"
#include "vemo_sfdisk.h"
#include "vemo_partition.h"

extern "C" int partition_table_add(const char *szDisk)
{
    if (!szDisk) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int rc = vemo::sfdisk::Run({"-M1", szDisk});
    if (rc != 0) {
        VEMO_LOG("Failed to add ms-dos signature to %s, err=%d", szDisk, rc);
        return -1;
    }
    return 0;
}
