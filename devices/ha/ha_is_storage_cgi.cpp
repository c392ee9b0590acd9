// Whether this process is one of the storage web handlers while HA runs.
#include "vemo_ha.h"

#include <string.h>
#include <unistd.h>

#include "vlibc_proc.h"

namespace {

const char *const kHandlers[] = {
    "iscsi.cgi", "iscsihandler.cgi", "poolhandler.cgi", "sparehandler.cgi", "storagehandler.cgi", "volumehandler.cgi",
};

// The kernel keeps 15 characters of a process name.
constexpr size_t kCommLen = 15;

// The whole name must match: the handler's name itself, or the leading 15
// characters of a longer one as the kernel cut it.
bool IsHandlerName(const char *szName)
{
    size_t len = strlen(szName);
    if (len == 0) return false;
    for (const char *szHandler : kHandlers) {
        if (strcmp(szName, szHandler) == 0) return true;
        if (len == kCommLen && strlen(szHandler) > kCommLen && strncmp(szName, szHandler, len) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int ha_is_storage_cgi(void)
{
    if (!ha_is_running()) return 0;
    ProcInfo *pInfo = nullptr;
    if (VLIBCProcGetByPid(static_cast<int>(getpid()), &pInfo) != 0 || !pInfo) return 0;
    int ret = IsHandlerName(pInfo->name) ? 1 : 0;
    VLIBCProcInfoFree(pInfo);
    return ret;
}
