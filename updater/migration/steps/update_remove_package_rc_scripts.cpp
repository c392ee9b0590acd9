// UpdateRemovePackageRcScripts: removes the start scripts that installed
// packages left in /usr/local/etc/rc.d (the new build starts packages
// itself).
#include <errno.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

namespace {

constexpr char kRcDir[] = "/usr/local/etc/rc.d";
constexpr char kPackagesDir[] = "/var/packages";

struct GlobHolder {
    glob_t g = {};
    ~GlobHolder() { globfree(&g); }
};

}  // namespace

extern "C" int UpdateRemovePackageRcScripts(void)
try {
    // A box without packages may lack the folder too.
    struct stat st;
    if (stat(kRcDir, &st) != 0 && errno == ENOENT) return 0;
    GlobHolder list;
    int rc = glob((std::string(kRcDir) + "/*.sh").c_str(), GLOB_ERR, nullptr, &list.g);
    // A box without packages has no script: nothing to do.
    if (rc == GLOB_NOMATCH) return 0;
    if (rc != 0) {
        VEMO_LOG("Failed to list %s/*.sh", kRcDir);
        return -1;
    }
    for (size_t i = 0; i < list.g.gl_pathc; i++) {
        std::string script = list.g.gl_pathv[i];
        std::string name = script.substr(script.rfind('/') + 1);
        std::string package = std::string(kPackagesDir) + "/" + name;
        if (package.size() > 3) package.resize(package.size() - 3);  // drop ".sh"
        if (stat(package.c_str(), &st) != 0) continue;
        if (unlink(script.c_str()) != 0) VEMO_LOG("Failed to remove %s (%m)", script.c_str());
    }
    return 0;
}
VEMO_GUARD_END(-1)
