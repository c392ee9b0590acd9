// The GUID and partition number behind the volume of a USB or eSATA disk.
#include "vemo_fs_ext_dev.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_external.h"
#include "vemo_volume.h"
#include "vlibc_file.h"

// Finds the GUID and partition number of the external disk behind a volume path. The mounted
// device's port type selects the USB or eSATA table, and the device name without its partition
// number is the key in it. Returns 1 when found, 0 for an internal volume or another port type,
// and -1 on failure; *pPartNum is written only with 1.
extern "C" int fs_ext_dev_guid_part_num_get(const char *szVolPath, char *szGuid, size_t cbGuid, int *pPartNum)
{
    if (!szVolPath || !szGuid || cbGuid == 0 || !pPartNum) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VOLUME_PATH volPath;
    if (volume_path_parse(szVolPath, &volPath) < 0) {
        VEMO_LOG("Fail to parse volume path of [%s]", szVolPath);
        return -1;
    }
    if (volPath.volType == VOLUME_TYPE_INTERNAL || volPath.volType == VOLUME_TYPE_INTERNAL_X) return 0;

    VEMOVOLINFOLIST node;
    memset(&node, 0, sizeof(node));
    if (volume_mount_vol_info_get(szVolPath, &node) < 0) {
        VEMO_LOG("Fail to get mount volume info of [%s]", szVolPath);
        return -1;
    }
    DISK_PORT_TYPE portType = external_disk_port_check(node.szDevice);
    const char *szTable;
    if (portType == DISK_PORT_TYPE_USB) szTable = DISK_USB_GUID_TABLE;
    else if (portType == DISK_PORT_TYPE_ESATA) szTable = DISK_ESATA_GUID_TABLE;
    else return 0;

    char szName[32];
    int partNum = 0;
    // "/dev/sdq1" gives "sdq" and 1. "/dev/sdq" has no number, so the second scan takes the name
    // alone and the partition stays 0. The width 31 leaves room for the terminator in szName.
    if (sscanf(node.szDevice, "/dev/%31[a-z]%d", szName, &partNum) != 2) {
        partNum = 0;
        if (sscanf(node.szDevice, "/dev/%31[a-z]", szName) != 1) {
            VEMO_LOG("Fail to parse dev name and partition number from [%s]", node.szDevice);
            return -1;
        }
    }
    if (VLIBCFileGetKeyValue(szTable, szName, szGuid, cbGuid, 0) <= 0) {
        VEMO_LOG("Failed to get GUID of %s from %s", szName, szTable);
        return -1;
    }
    *pPartNum = partNum;
    return 1;
}
