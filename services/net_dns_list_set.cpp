// net_dns_list_set: writes the static DNS list and switches to static mode.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vlibc_szlist.h"

// Checks every server while building the text, so a bad entry fails before any file is created.
// The text goes to a temporary file beside the target and is renamed over it, so a reader sees the
// old list or the new one. Only after the rename is static mode set.
extern "C" int net_dns_list_set(SzList *pServers)
{
    if (!pServers || pServers->nItem <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::Guarded(-1, [&]() -> int {
        std::string text;
        for (int i = 0; i < pServers->nItem; i++) {
            const char *szItem = VLIBCSzListGet(pServers, i);
            if (!szItem || !*szItem || !net_ip_family_get(szItem)) {
                VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
                return -1;
            }
            text += std::string("nameserver\t") + szItem + "\n";
        }
        char szTemp[64];
        snprintf(szTemp, sizeof szTemp, "%s.XXXXXX", NET_RESOLV_STATIC);
        vemo::UniqueFd fd(mkostemp(szTemp, O_CLOEXEC));
        if (!fd.valid()) {
            VEMO_SET_ERR(VLIBERR_OPEN);
            return -1;
        }
        int ret = -1;
        // Data is synced before the rename so the new name cannot precede its content on disk. The
        // descriptor is released to close() so that UniqueFd does not close it again.
        if (!vemo::WriteFull(fd.get(), text.data(), text.size()) || fsync(fd.get()) != 0 || close(fd.release()) != 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
        } else if (rename(szTemp, NET_RESOLV_STATIC) != 0) {
            VEMO_SET_ERR(VLIBERR_RENAME);
        } else {
            ret = net_dns_mode_set("static");
        }
        // After a successful rename this name no longer exists; on the other paths this removes
        // the leftover.
        unlink(szTemp);
        return ret;
    });
}
