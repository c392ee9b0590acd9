// The number the box shows for a USB or eSATA disk, by its device name.
#include "vemo_disk.h"

#include "private/vemo_log.h"
#include "vlibc_file.h"

// Works in two steps: the table for the port type turns the device name into a GUID, and
// disk_guid_get_postfix_number turns that into the number. Once the pointers are checked, *pNumber
// is -1 on the failures that follow here.
extern "C" int disk_dev_get_postfix_number(const char *szDevName, int *pNumber, DISK_PORT_TYPE portType)
{
    if (!szDevName || !pNumber) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    *pNumber = -1;
    const char *szTable;
    if (portType == DISK_PORT_TYPE_ESATA) {
        szTable = DISK_ESATA_GUID_TABLE;
    } else if (portType == DISK_PORT_TYPE_USB) {
        szTable = DISK_USB_GUID_TABLE;
    } else {
        VEMO_LOG("DISK_PORT_TYPE unsupported %d", (int)portType);
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    char szGuid[256];
    // An empty value is treated like a missing key, so no empty GUID is looked up.
    if (VLIBCFileGetKeyValue(szTable, szDevName, szGuid, sizeof(szGuid), 0) <= 0) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    return disk_guid_get_postfix_number(szGuid, pNumber, portType);
}
