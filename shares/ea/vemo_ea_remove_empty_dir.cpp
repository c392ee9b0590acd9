// VEMOEARemoveEmptyDir: removes a store directory that is left empty.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"

extern "C" int VEMOEARemoveEmptyDir(const char *szPath)
try {
    if (!szPath) return -1;
    const char *at = strstr(szPath, VEMO_EA_DIR_NAME);
    if (!at) return -1;
    std::string dir(szPath, static_cast<size_t>(at - szPath) + strlen(VEMO_EA_DIR_NAME));
    // The store is read and removed through the folder that holds it,
    // reached without another user's link: a link at any name on the
    // way is never followed.
    std::string name;
    vemo::UniqueFd parent = vemo::DirOpenParent(dir.c_str(), &name);
    int fd = parent.valid() ? openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        if (errno == ENOENT) return 0;
        syslog(LOG_ERR, "%s:%d Failed to opendir %s, reason=%m.\n", __FILE_NAME__, __LINE__, dir.c_str());
        return -1;
    }
    bool cover = false, other = false;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        struct stat st;
        if (!strcmp(e->d_name, ".cover") && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            cover = true;
        else other = true;
    }
    int rc = 0;
    if (other || (cover && unlinkat(dirfd(d), ".cover", 0) != 0)) rc = -1;
    closedir(d);
    if (rc == 0 && unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) rc = -1;
    return rc;
}
VEMO_GUARD_END(-1)
