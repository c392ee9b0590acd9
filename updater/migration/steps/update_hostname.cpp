// UpdateHostname: moves the host name of /etc/sysconfig/network into
// /etc/hostname and applies it.
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_proc.h"

namespace {

constexpr char kNetwork[] = "/etc/sysconfig/network";
constexpr char kHostname[] = "/etc/hostname";

// A name that hostname would take as an option, or that holds control
// characters, is not applied. A blank inside stays allowed.
bool NameUsable(const std::string &name)
{
    if (name.empty() || name[0] == '-') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int UpdateHostname(void)
try {
    char szName[128] = {};
    if (VLIBCFileGetKeyValue(kNetwork, "HOSTNAME", szName, sizeof szName, 0) <= 0) {
        VEMO_LOG_ERRSTATE("failed to get HOSTNAME from %s", kNetwork);
        return -1;
    }
    if (!NameUsable(szName)) {
        VEMO_LOG("HOSTNAME of %s is no usable host name", kNetwork);
        return -1;
    }
    vemo::RewriteOptions opt;
    opt.create_missing = true;
    opt.create_mode = 0644;
    opt.create_apply_umask = false;
    if (vemo::RewriteFileContent(kHostname, std::string(szName) + "\n", opt) != 1) {
        VEMO_LOG("failed to write /etc/hostname [%m]");
        return -1;
    }
    int rc = VLIBCProcExec("/bin/hostname", szName, nullptr);
    if (rc < 0 || rc == 255) {
        VEMO_LOG_ERRSTATE("failed to exec /bin/hostname %s", szName);
        return -1;
    }
    if (access("/sbin/initctl", X_OK) == 0 && access("/usr/sbin/syslog-ng", X_OK) == 0)
        VLIBCProcExec("/sbin/initctl", "reload", "syslog-ng", nullptr);
    return 0;
}
VEMO_GUARD_END(-1)
