// The disks of one port kind, pushed onto a string list.
#include "vemo_external.h"

#include "private/vemo_log.h"
#include "vemo_portenum.h"

// *ppList must already be a list, because names are added to it. With no disks found it is left as
// it is and 0 is returned.
extern "C" int external_disk_port_enum(DISK_PORT_TYPE portType, SzList **ppList)
{
    if (!ppList || !*ppList || portType == DISK_PORT_TYPE_INVALID) {
        VEMO_LOG("device name list can not be NULL");
        return -1;
    }
    std::vector<std::string> names;
    if (vemo::PortDisksCollect(portType, names) < 0) return -1;
    if (names.empty()) return 0;
    for (const std::string &name : names)
        if (VLIBCSzListPush(ppList, name.c_str()) < 0) return -1;
    // The sort covers the whole list, including entries the caller had put there.
    VLIBCSzListSort(*ppList, 1);
    return 0;
}
