// wins_webfm_validshare_clear: removes the web file manager's cached lists of
// domain shares.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vemo_samba_state.h"
#include "vlibc_file.h"

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"

extern "C" int wins_webfm_validshare_clear(void)
{
    // Only a real directory of root's own is the cache folder (anyone may put
    // a link there); its files are removed relative to that directory.
    std::string name;
    vemo::UniqueFd tmp = vemo::DirOpenParent("/tmp/webfm", &name);
    int dfd = tmp.valid() ? openat(tmp.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st;
    if (dfd < 0 || fstat(dfd, &st) != 0 || st.st_uid != 0) {
        if (dfd >= 0) close(dfd);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    DIR *dir = fdopendir(dfd);
    if (!dir) {
        close(dfd);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    while (struct dirent *e = readdir(dir)) {
        if (!strstr(e->d_name, "webfm.domain.validshare")) continue;
        // A name whose path does not fit is passed over, as it always was.
        if (sizeof "/tmp/webfm/" - 1 + strlen(e->d_name) >= 64) continue;
        if (unlinkat(dfd, e->d_name, 0) != 0 && errno == EISDIR) unlinkat(dfd, e->d_name, AT_REMOVEDIR);
    }
    closedir(dir);
    return 0;
}
