// VEMODDNSEnumSection: the section names of a DDNS settings file.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_ddns.h"
#include "vlibc_file.h"
#include "vlibc_szlist.h"

// Reads the section names into a string list, then copies each into a node of a new linked list.
// Returns the number of nodes, or -1 on failure. *ppList is set only when at least one node was
// made, so a caller should start it at null. The caller then owns the list and releases it with
// VEMODDNSSectionListFree.
extern "C" int VEMODDNSEnumSection(const char *szFile, VEMO_DDNS_SECTION **ppList)
{
    if (!szFile || !ppList) {
        VLIBCErrorStateSetCode(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *pNames = VLIBCSzListAlloc(1024);
    if (!pNames) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%s:%d): cannot allocate space for %s, vemo_error=[%X], errno=%s/%d\n", __func__,
                     __FILE_NAME__, __LINE__, szFile, VLIBCErrorStateCode(), strerror(errno), errno);
        return -1;
    }
    int ret = VLIBCFileEnumSection(szFile, &pNames);
    if (ret < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%s:%d): Failed to enum %s, ret=%d, vemo_error=[%X], errno=%s/%d\n", __func__,
                     __FILE_NAME__, __LINE__, szFile, ret, VLIBCErrorStateCode(), strerror(errno), errno);
        VLIBCSzListFree(pNames);
        return -1;
    }
    VEMO_DDNS_SECTION *pHead = nullptr;
    int count = 0;
    for (int i = 0; i < pNames->nItem; i++) {
        const char *szName = VLIBCSzListGet(pNames, i);
        if (!szName) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%s:%d): cannot get DDNSname from list, vemo_error=[%X]\n", __func__,
                         __FILE_NAME__, __LINE__, VLIBCErrorStateCode());
            continue;
        }
        // calloc zeroes the node, so a name cut to the field size less one byte still ends in a
        // null.
        VEMO_DDNS_SECTION *pNode = static_cast<VEMO_DDNS_SECTION *>(calloc(1, sizeof *pNode));
        if (!pNode) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            // The nodes built so far are freed; if the first allocation fails, pHead is null and
            // the free loop does nothing.
            VEMODDNSSectionListFree(pHead);
            VLIBCSzListFree(pNames);
            return -1;
        }
        // The name is data, never a format.
        memcpy(pNode->szName, szName, strnlen(szName, sizeof pNode->szName - 1));
        // Prepending reverses the order: sections a, b, c come out as c, b, a.
        pNode->pNext = pHead;
        pHead = pNode;
        count++;
    }
    VLIBCSzListFree(pNames);
    if (count > 0) *ppList = pHead;
    return count;
}
