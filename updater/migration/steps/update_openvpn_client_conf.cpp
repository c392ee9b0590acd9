// UpdateOpenVPNClientConf: makes the OpenVPN client connections run the
// ip-down script with root rights through the down-root plug-in.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"

namespace {

// Walks the client configuration folder once and gives each regular file with a known name the
// same plugin setting, by key for ovpn_*.conf and as a whole line for client_o*. A file that
// cannot be changed is logged and the walk goes on.
constexpr char kDir[] = "/usr/vemo/etc/vemovpnclient/openvpn";
constexpr char kPlugin[] = "/lib/openvpn/openvpn-down-root.so /usr/vemo/etc.defaults/vemovpnclient/scripts/ip-down";

struct DirClose {
    void operator()(DIR *d) const { closedir(d); }
};

bool IsRegular(const char *szPath, const struct dirent *e)
{
    // Some file systems give no type in the directory entry; only then is lstat asked, which does
    // not follow symbolic links.
    if (e->d_type == DT_REG) return true;
    if (e->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return lstat(szPath, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" int UpdateOpenVPNClientConf(void)
try {
    std::unique_ptr<DIR, DirClose> dir(opendir(kDir));
    if (!dir) {
        VEMO_LOG("Fail to open folder (%s) (%m)", kDir);
        return 0;
    }
    while (const struct dirent *e = readdir(dir.get())) {
        char szPath[100];
        // The folder and its slash take 36 characters, so a name of up to 63 fits beside the
        // terminator.
        int n = snprintf(szPath, sizeof szPath, "%s/%s", kDir, e->d_name);
        // A cut path would name another file.
        if (n < 0 || static_cast<size_t>(n) >= sizeof szPath) continue;
        if (!IsRegular(szPath, e)) continue;
        std::string_view name(e->d_name);
        if (name.starts_with("ovpn_") && name.ends_with(".conf")) {
            if (VLIBCFileSetKeyValue(szPath, "plugin", kPlugin, nullptr) < 0)
                VEMO_LOG("Failed to Set key %s to file %s.", "plugin", szPath);
        } else if (name.starts_with("client_o")) {
            // The text is the complete line, so the word plugin is part of it.
            if (VLIBCFileSetLine(szPath, "plugin", (std::string("plugin ") + kPlugin).c_str(), 0) < 0)
                VEMO_LOG("Failed to Set line to file %s.", szPath);
        }
    }
    return 0;
}
VEMO_GUARD_END(0)
