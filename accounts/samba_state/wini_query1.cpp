// WINIQuery1: the realm or workgroup of the box, whether it is in a domain
// and whether its file service is enabled.
#include <string.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

#include "private/vemo_log.h"

namespace {
// Reads the [global] section of smb.conf once and answers from it: the realm for security "ads",
// otherwise the workgroup. The file service flag comes from wins_samba_enabled_get instead.
const char kSmbConf[] = "/usr/vemo/etc/smb.conf";
}

extern "C" int WINIQuery1(char *szBuf, size_t cbBuf, int *pblInDomain, int *pblFileService)
{
    if (!VEMO_ARG_OK(NULL != szBuf && 0 < cbBuf && NULL != pblInDomain, cbBuf)) {
        return -1;
    }
    SzHash *global = VLIBCSzHashAlloc(1024);
    if (!global) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = -1;
    const char *security = nullptr;
    // Points into the hash, so the hash is freed only after the copy. It stays null, or is reset
    // to null, whenever a key is missing or empty, and this alone decides whether there is an
    // answer.
    const char *name = nullptr;
    if (VLIBCFileGetSection(kSmbConf, "global", &global) < 0) {
        VEMO_LOG("VLIBCFileGetSection failed [%X]!!", VLIBCErrorStateCode());
    } else if (!(security = VLIBCSzHashGetValue(global, "security")) || !*security) {
        VEMO_LOG("key [security] not found or error!!");
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    } else if (strcmp(security, "ads") == 0) {
        if (!(name = VLIBCSzHashGetValue(global, "realm")) || !*name) {
            VEMO_LOG("key [realm] not found or error!!");
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
            name = nullptr;
        }
    } else if (!(name = VLIBCSzHashGetValue(global, "workgroup")) || !*name) {
        VEMO_LOG("key [workgroup] not found or error!!");
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        name = nullptr;
    }
    if (name) {
        memset(szBuf, 0, cbBuf);
        size_t len = strlen(name);
        // A name as long as the buffer is refused, since its NUL would not fit. szBuf is already
        // zeroed by then, but the two flags keep their old values.
        if (len >= cbBuf) {
            VEMO_LOG("The name [%s] does not fit in %zu bytes", name, cbBuf);
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        } else {
            memcpy(szBuf, name, len);
            *pblInDomain = (!strcmp(security, "domain") || !strcmp(security, "ads")) ? 1 : 0;
            // This pointer may be null, unlike pblInDomain; the lookup and its lock are then
            // skipped.
            if (pblFileService) *pblFileService = wins_samba_enabled_get() ? 1 : 0;
            ret = 0;
        }
    }
    VLIBCSzHashFree(global);
    return ret;
}
