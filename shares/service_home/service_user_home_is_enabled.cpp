// service_user_home_is_enabled: whether the user-home service serves a kind
// of user (and a local uid).
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vemo_service_home.h"
#include "vemo_user.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// The homes link of a box whose homes share is not set up points here.
constexpr const char kFakeHomeLink[] = "/volume1/@fake_home_link";

bool InfoYes(const char *szKey) { return VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, szKey, "yes", 0) == 1; }

}  // namespace

extern "C" int service_user_home_is_enabled(int userType, const unsigned int *pUid)
{
    if (userType != VEMO_USER_LOCAL && userType != VEMO_USER_DOMAIN && userType != VEMO_USER_LDAP) return 0;
    if (!InfoYes("userHomeEnable")) return 0;

    // The link is read inside the folder that holds it, never through a
    // link another user put on the way.
    std::string name;
    vemo::UniqueFd dir = vemo::DirOpenParent(SZ_SERVICE_HOMES_LINK, &name);
    struct stat st;
    if (!dir.valid() || fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return 0;
    char szTarget[4096];
    const ssize_t cch = readlinkat(dir.get(), name.c_str(), szTarget, sizeof szTarget - 1);
    if (cch < 0) {
        VEMO_LOG("readlink(%s) failed (%m)", SZ_SERVICE_HOMES_LINK);
        return 0;
    }
    szTarget[cch] = '\0';
    if (strcmp(szTarget, kFakeHomeLink) == 0) return 0;

    if (userType == VEMO_USER_DOMAIN && !InfoYes("enableduserhome")) return 0;
    if (userType == VEMO_USER_LDAP && !InfoYes("enableluserhome")) return 0;
    if (userType == VEMO_USER_LOCAL && pUid) {
        const unsigned int uid = *pUid;
        if ((uid >= 1 && uid <= 1023) || uid == 1025) return 0;
    }
    return 1;
}
