// space_disk_data_partition_type_get: how the data area of a space's disks
// is cut, by what the space is built on.
#include "private/vemo_log.h"
#include "vemo_space_init.h"

// Chooses a partition kind from the device type and writes it to pType. The md number matters for
// SPACE_DEVICE_MD_MIXED alone, so callers with another type may pass a null pMdNum.
extern "C" int space_disk_data_partition_type_get(int deviceType, const int *pMdNum, int *pType)
{
    if (!pType) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    switch (deviceType) {
    case SPACE_DEVICE_MD_HIGH:
        *pType = SPACE_DATA_PARTITION_WHOLE_DISK;
        return 0;
    // Mixed spaces are split by md number: 101 gives whole disks, 100 gives a primary partition.
    case SPACE_DEVICE_MD_MIXED:
        if (!pMdNum) {
            VEMO_LOG("Failed to decide data partition layout type: errno=no RAID info");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        *pType = *pMdNum >= 101 ? SPACE_DATA_PARTITION_WHOLE_DISK : SPACE_DATA_PARTITION_PRIMARY;
        return 0;
    case SPACE_DEVICE_VHR:
        *pType = SPACE_DATA_PARTITION_LOGICAL;
        return 0;
    // A type not listed above is no error: it gets a primary partition.
    default:
        *pType = SPACE_DATA_PARTITION_PRIMARY;
        return 0;
    }
}
