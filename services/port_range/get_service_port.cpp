// GetServicePort: adds the port of a built-in daemon's /etc/vemoinfo.conf key to a port-range set.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_port_range.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Reads the key into the buffer: false (logged) when the file cannot be read.
bool ReadInfoKey(const char *key, char *value, size_t cb)
{
    value[0] = '\0';
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, key, value, cb, 0) < 0) {
        VEMO_LOG("Failed to get [%s] info from [%s].", key, VLIBC_INFO_CONF);
        return false;
    }
    return true;
}

// Derives is_range from the ends: 21 to 21 is stored as a single port, 5000 to 5010 as a range.
// The record is a local, passed by address for the add.
int AddRange(VLIB_PORT_RANGE *pSet, int begin, int end)
{
    VEMO_SERVICE_CONF_PORT range = {};
    range.begin = begin;
    range.end = end;
    range.is_range = begin != end;
    if (VLIBPortRangeAdd(pSet, &range) < 0) {
        VEMO_LOG("Failed to VLIBPortRangeAdd().");
        return -1;
    }
    return 0;
}

}  // namespace

// Returns 0 both when a port was added and when the key is empty, in which case the set is
// unchanged; -1 means an unreadable file or an invalid number.
extern "C" int GetServicePort(const char *szKey, VLIB_PORT_RANGE *pSet)
{
    if (!szKey || !pSet) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    // Either key name adds the whole span from low to high, so asking for both would add the same
    // range twice.
    if (strcmp(szKey, "ftplowport") == 0 || strcmp(szKey, "ftphighport") == 0) {
        char low[16], high[16];
        if (!ReadInfoKey("ftplowport", low, sizeof low) || !ReadInfoKey("ftphighport", high, sizeof high)) return -1;
        // An empty high end means no range is configured. A high end with an empty low one fails
        // the check below instead.
        if (high[0] == '\0') return 0;
        int lowPort = 0, highPort = 0;
        if (vemo::CheckPortNumber(low, lowPort) != vemo::PORT_OK ||
            vemo::CheckPortNumber(high, highPort) != vemo::PORT_OK)
            return -1;
        return AddRange(pSet, lowPort, highPort);
    }
    char value[16];
    if (!ReadInfoKey(szKey, value, sizeof value)) return -1;
    if (value[0] == '\0') return 0;
    int port = 0;
    if (vemo::CheckPortNumber(value, port) != vemo::PORT_OK) return -1;
    return AddRange(pSet, port, port);
}
