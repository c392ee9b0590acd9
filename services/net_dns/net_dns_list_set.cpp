// net_dns_list_set: writes the static DNS list and switches to static mode.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_net.h"
#include "vlibc_szlist.h"

// Builds the whole file text in memory first, so one empty or unrecognised address refuses the
// list before anything is written. The file is then rewritten with mode 0600 for the current
// effective user and group. The switch to static mode comes last because net_dns_mode_set
// regenerates the resolver file from the list just stored; its result is returned.
extern "C" int net_dns_list_set(SzList *pServers)
try {
    if (!pServers || pServers->nItem <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string text;
    for (int i = 0; i < pServers->nItem; i++) {
        const char *szItem = VLIBCSzListGet(pServers, i);
        if (!szItem || !*szItem || !net_ip_family_get(szItem)) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        text += std::string("nameserver\t") + szItem + "\n";
    }
    // A file of this process's, 0600, whoever owned the old one.
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.mode = 0600;
    options.owner = geteuid();
    options.group = getegid();
    if (vemo::RewriteFileContent(NET_RESOLV_STATIC, text, options) != 1) return -1;
    return net_dns_mode_set("static");
}
VEMO_GUARD_END(-1)
