// The disks of one port kind under /sys/block.
#include "vemo_portenum.h"

#include <glob.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "private/vemo_log.h"
#include "vemo_external.h"

namespace vemo {

// Replaces the contents of out with bare names such as "sda". No disk is a success with an empty
// list, and out is also empty on each -1.
int PortDisksCollect(DISK_PORT_TYPE portType, std::vector<std::string> &out)
{
    out.clear();
    char szPattern[64];
    switch (portType) {
    case DISK_PORT_TYPE_INTERNAL:
    case DISK_PORT_TYPE_ESATA:
    case DISK_PORT_TYPE_EUNIT:
    case DISK_PORT_TYPE_USB:
    case DISK_PORT_TYPE_CACHE:
        // These five kinds share the sd names, so the pattern takes them all and
        // external_disk_port_check below picks out the wanted kind.
        snprintf(szPattern, sizeof(szPattern), "/sys/block/%s*", "sd");
        break;
    case DISK_PORT_TYPE_VEMOBOOT:
        snprintf(szPattern, sizeof(szPattern), "/sys/block/%s", "vemoboot");
        break;
    case DISK_PORT_TYPE_ISD:
        snprintf(szPattern, sizeof(szPattern), "/sys/block/%s*", "isd");
        break;
    default:
        VEMO_LOG("disk port type doesn't exist");
        return -1;
    }

    glob_t g;
    memset(&g, 0, sizeof(g));
    int r = glob(szPattern, 0, nullptr, &g);
    // glob reports an empty result as an error code of its own; here it only means that no such
    // disk is present.
    if (r == GLOB_NOMATCH) {
        globfree(&g);
        return 0;
    }
    if (r != 0) {
        if (r == GLOB_NOSPACE) VEMO_LOG("out of memory to alloc glob function when looking for:%s", szPattern);
        else VEMO_LOG("read error :%s", szPattern);
        globfree(&g);
        return -1;
    }
    int ret = 0;
    // The exception is caught inside the function so that globfree still runs; the names gathered
    // so far are dropped rather than returned as a partial list.
    try {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            const char *szName = strrchr(g.gl_pathv[i], '/');
            szName = szName ? szName + 1 : g.gl_pathv[i];
            if (external_disk_port_check(szName) == portType) out.emplace_back(szName);
        }
    } catch (const std::bad_alloc &) {
        VEMO_LOG("out of memory to alloc glob function when looking for:%s", szPattern);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        out.clear();
        ret = -1;
    }
    globfree(&g);
    return ret;
}

}  // namespace vemo
