// The number the box shows for a USB or eSATA disk, by its GUID.
#include "vemo_disk.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_number.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

namespace {

// The decimal value of a map key; false for anything but a number.
bool KeyNumber(const char *szKey, int *pValue)
{
    // ParseDecimal is given the largest int as its limit, so the cast below cannot overflow.
    uint64_t v = 0;
    if (!szKey || !vemo::ParseDecimal(szKey, 0x7fffffff, v)) return false;
    *pValue = static_cast<int>(v);
    return true;
}

}  // namespace

// The map goes from number to GUID, the reverse of what is asked, so all its keys are gone through
// until one has the wanted GUID as its value. With 2 mapped to the given GUID, *pNumber becomes 2.
// If no entry matches, the result is -1 and *pNumber stays -1.
extern "C" int disk_guid_get_postfix_number(const char *szGuid, int *pNumber, DISK_PORT_TYPE portType)
{
    if (!szGuid || !pNumber) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    *pNumber = -1;
    const char *szMap;
    if (portType == DISK_PORT_TYPE_ESATA) {
        szMap = DISK_ESATA_NO_GUID_MAP;
    } else if (portType == DISK_PORT_TYPE_USB) {
        szMap = DISK_USB_NO_GUID_MAP;
    } else {
        VEMO_LOG("DISK_PORT_TYPE unsupported %d", (int)portType);
        return -1;
    }

    SzHash *pHash = VLIBCSzHashAlloc(1024);
    if (!pHash) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    SzList *pKeys = nullptr;
    int ret = -1;
    // An empty map is handled like one that cannot be read: the search is skipped and ret keeps
    // its -1.
    if (VLIBCFileGetPair(szMap, &pHash) > 0) {
        pKeys = VLIBCSzListAlloc(512);
        if (!pKeys) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        } else if (VLIBCSzHashEnumKey(pHash, &pKeys) > 0) {
            for (int i = 0; i < pKeys->nItem; ++i) {
                const char *szKey = VLIBCSzListGet(pKeys, i);
                const char *szValue = VLIBCSzHashGetValue(pHash, szKey);
                int number;
                // A matching GUID under a key that is no number is passed over, and the search
                // goes on.
                if (szValue && strcmp(szValue, szGuid) == 0 && KeyNumber(szKey, &number)) {
                    *pNumber = number;
                    ret = 0;
                    break;
                }
            }
        }
    }
    // The paths after the hash was allocated meet here. pKeys is still null if the map gave no
    // pairs or the list could not be allocated.
    VLIBCSzListFree(pKeys);
    VLIBCSzHashFree(pHash);
    return ret;
}
