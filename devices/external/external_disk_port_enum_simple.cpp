// The disks of one port kind as one blank-separated text.
#include "vemo_external.h"

#include <string.h>

#include "private/vemo_log.h"
#include "vemo_portenum.h"

extern "C" int external_disk_port_enum_simple(DISK_PORT_TYPE portType, char *szBuf, int cbBuf)
{
    if (szBuf && cbBuf > 0) memset(szBuf, 0, static_cast<size_t>(cbBuf));
    if (!szBuf || cbBuf <= 0 || portType == DISK_PORT_TYPE_INVALID) {
        VEMO_LOG("return buf can not be NULL");
        return -1;
    }
    std::vector<std::string> names;
    if (vemo::PortDisksCollect(portType, names) < 0) return -1;

    // Whole names only: a listing that does not fit fails rather than
    // handing back a cut name.
    size_t used = 0;
    for (const std::string &name : names) {
        if (used + name.size() + 1 >= static_cast<size_t>(cbBuf)) {
            VEMO_LOG("return buf is too small for the disks of port type %d", (int)portType);
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        memcpy(szBuf + used, name.data(), name.size());
        szBuf[used + name.size()] = ' ';
        used += name.size() + 1;
    }
    return 0;
}
