// VLIBCINFOGetKeyValFromTmp: reads one cached setting from /tmp/<key>.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_fd.h"
#include "vemo_info.h"
#include "private/vemo_file.h"
#include "private/vemo_log.h"
#include "vlibc_info.h"

extern "C" int VLIBCINFOGetKeyValFromTmp(const char *szKey, char *szBuf, size_t cbBuf)
{
    if (!szKey || !szBuf || !cbBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szPath[64];
    if (!vemo::InfoTmpPath(szKey, szPath, sizeof szPath, 0)) return -1;
    // Anyone may put a file in /tmp: only a regular file of root's own, not
    // reached through a link, is the cache; anything else is a miss.
    struct stat st;
    vemo::UniqueFd fd = vemo::OpenRegularNoFollow(szPath, O_RDONLY | O_NONBLOCK, &st);
    if (!fd.valid() || st.st_uid != 0) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    vemo::UniqueFile fp(fdopen(fd.get(), "re"));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    fd.release();
    int size = cbBuf > INT_MAX ? INT_MAX : static_cast<int>(cbBuf);
    if (!fgets(szBuf, size, fp.get())) szBuf[0] = '\0';
    szBuf[strcspn(szBuf, "\n")] = '\0';
    return 0;
}
