// net_dns_update: regenerates /etc/resolv.conf from the active DNS source.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "private/vemo_run.h"
#include "vemo_daemon_ctrl.h"
#include "vemo_net.h"
#include "vemo_netservice.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

namespace {

bool Exists(const char *szPath)
{
    struct stat st;
    return vemo::EntryStat(szPath, &st) == 0;
}

// The file /etc/resolv.conf is made from, or NULL for none.
const char *ActiveSource()
{
    char szMode[64] = "";
    VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "dns_mode", szMode, sizeof szMode, 0);
    if (strcasecmp(szMode, "static") == 0) return Exists(NET_RESOLV_STATIC) ? NET_RESOLV_STATIC : nullptr;
    if (Exists(NET_RESOLV_PPPOE) && service_pppoe_is_connected(0) == 1) return NET_RESOLV_PPPOE;
    if (Exists(NET_RESOLV_DHCPC)) {
        if (VLIBCProcIsProcAlive("/sbin/dhcpcd")) return NET_RESOLV_DHCPC;
        vemo::EntryRemove(NET_RESOLV_DHCPC);  // left behind by a client that is gone
    }
    return nullptr;
}

// Puts a copy of the source (mode 0644) in place of /etc/resolv.conf by
// rename: the file is never missing nor half-written.
bool ReplaceResolvConf(const char *szSource)
{
    std::string content;
    if (!vemo::ReadWholeFile(szSource, content)) {
        VEMO_LOG("copy %s form %s failed: %m", NET_RESOLV_CONF, szSource);
        VEMO_SET_ERR(VLIBERR_COPY);
        return false;
    }
    // A file of this process's, 0644, whoever owned the old one.
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.mode = 0644;
    options.owner = geteuid();
    options.group = getegid();
    if (vemo::RewriteFileContent(NET_RESOLV_CONF, content, options) == 1) return true;
    if (VLIBCErrorStateCode() == VLIBERR_RENAME) {
        VEMO_LOG("rename to %s failed: %m", NET_RESOLV_CONF);
    } else {
        VEMO_LOG("copy %s form %s failed: %m", NET_RESOLV_CONF, szSource);
        VEMO_SET_ERR(VLIBERR_COPY);
    }
    return false;
}

int Update()
{
    const char *szSource = ActiveSource();
    if (!szSource) return 0;
    bool blStatic = strcmp(szSource, NET_RESOLV_STATIC) == 0;

    if (vemo::RunCommand({"/usr/bin/diff", szSource, NET_RESOLV_CONF}) == 0) {
        if (blStatic) vemo::EntryRemove(NET_RESOLV_STATIC);  // found equal: consumed
        return 0;
    }
    if (VLIBCFileLock(FILE_LOCK_HOST | FILE_LOCK_EXCLUSIVE, 5) != 0) {
        VEMO_LOG_ERRSTATE("VLIBCFileLock failed.");
        return -1;
    }
    bool ok = ReplaceResolvConf(szSource);
    VLIBCFileUnlock(FILE_LOCK_HOST);
    if (!ok) return -1;  // the static list stays: it is the only copy
    if (blStatic) vemo::EntryRemove(NET_RESOLV_STATIC);
    service_ddns_daemon_action(NET_SERVICE_RELOAD);
    VLIBNetService(NET_SERVICE_RELAYD, NET_SERVICE_RELOAD, nullptr);
    return 0;
}

}  // namespace

extern "C" int net_dns_update(void)
try {
    return Update();
}
VEMO_GUARD_END(-1)
