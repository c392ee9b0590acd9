// firewall_port_list_parse: a comma-separated list of decimal ports as a list of texts.
#include <errno.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_svcconf.h"

// Splits the text at commas and stores the list only after each piece has passed the digit test,
// so *ppPorts is untouched on failure. "137,138" gives two entries; "80-90" is refused because of
// the dash.
extern "C" int firewall_port_list_parse(const char *szText, SzList **ppPorts)
try {
    if (!szText || !szText[0] || !ppPorts) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    vemo::ListHolder list(VLIBCSzListAlloc(512));
    if (!list) {
        VEMO_LOG("Failed to allocate for ports number, errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    for (const std::string &port : vemo::SplitTokens(szText, ",")) {
        if (port.find_first_not_of("0123456789") != std::string::npos) {
            VEMO_LOG("illegal ports number, port=%s", port.c_str());
            return -1;
        }
        // The push takes the list by address and may move it, so the holder gives up ownership for
        // the call and takes it back before the result is tested.
        SzList *raw = list.release();
        int ret = VLIBCSzListPush(&raw, port.c_str());
        list.reset(raw);
        if (ret < 0) {
            VEMO_LOG("Failed to allocate for ports number, errno=%m");
            return -1;
        }
    }
    *ppPorts = list.release();
    return 0;
}
VEMO_GUARD_END(-1)
