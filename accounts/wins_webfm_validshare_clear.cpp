// wins_webfm_validshare_clear: removes the web file manager's cached lists of
// domain shares.
#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"

#include "private/vemo_log.h"

extern "C" int wins_webfm_validshare_clear(void)
{
    DIR *dir = opendir("/tmp/webfm");
    if (!dir) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    while (struct dirent *e = readdir(dir)) {
        if (!strstr(e->d_name, "webfm.domain.validshare")) continue;
        char path[64];
        // A name whose path does not fit is passed over: a cut path would
        // name another file.
        if (snprintf(path, sizeof path, "/tmp/webfm/%s", e->d_name) >= (int)sizeof path) continue;
        VLIBCFileRemove(path);
    }
    closedir(dir);
    return 0;
}
