/*
 * Classifies a disk's partition table from sector 0 alone. A missing signature is still a
 * successful answer, PARTITION_TABLE_NONE; -1 is kept for bad arguments and a failed read.
 */
#include <stdint.h>

#include <initializer_list>

#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_partition.h"

extern "C" int partition_table_type_get(const char *szDisk, int *pType)
{
    if (!szDisk || !pType) {
        VEMO_LOG("VEMOReadOneSectorF");
        return -1;
    }
    uint8_t sector[512];
    if (VEMOReadOneSectorFromDev(szDisk, 0, sector) != 0) {
        VEMO_LOG("VEMOReadOneSectorFromDev failed. szDevPath=[%s], errno=[0x%04X]", szDisk, VLIBCErrorStateCode());
        return -1;
    }
    int type = PARTITION_TABLE_NONE;
    if (sector[510] == 0x55 && sector[511] == 0xAA) {
        type = PARTITION_TABLE_MBR;
        // The type bytes of the four primary entries: the table starts at 446, the type is at
        // offset 4 and an entry takes 16 bytes, so 450, 466 and so on. A single 0xEE entry is
        // enough for GPT.
        for (int off : {450, 466, 482, 498})
            if (sector[off] == 0xEE) type = PARTITION_TABLE_GPT;
    }
    VEMO_LOG("pTable %d", type);
    *pType = type;
    return 0;
}
