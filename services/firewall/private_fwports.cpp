// Shared pieces of the firewall's port getters.
#include <errno.h>

#include "private/vemo_log.h"
#include "vemo_fwports.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo {

// False means the key could not be read. An empty value still returns true, which lets a getter
// such as firewall_port_get_vadm_https put in its own default.
bool FirewallInfoValue(const char *key, std::string &value)
{
    char buf[16] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, key, buf, sizeof buf, 0) < 0) {
        VEMO_LOG("Failed to get val of '%s', errno=0x%X", key, VLIBCErrorStateCode());
        return false;
    }
    value = buf;
    return true;
}

// Only a result of 1 counts as yes; anything else, an error code included, reads as no.
bool FirewallInfoYes(const char *key) { return VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, key, "yes", 1) == 1; }

// Builds the whole list before storing it, so *ppPorts changes only on success and the caller then
// owns the list. The texts are pushed unchecked, which is how ranges such as "3240-3259" get in.
bool FirewallPortList(const std::vector<std::string> &ports, SzList **ppPorts)
{
    SzList *list = VLIBCSzListAlloc(512);
    if (!list) {
        VEMO_LOG("Failed to allocate for ports number, errno=0x%X", VLIBCErrorStateCode());
        return false;
    }
    for (const std::string &port : ports) {
        if (VLIBCSzListPush(&list, port.c_str()) < 0) {
            VEMO_LOG("Failed to allocate for ports number, errno=0x%X", VLIBCErrorStateCode());
            VLIBCSzListFree(list);
            return false;
        }
    }
    *ppPorts = list;
    return true;
}

}  // namespace vemo
