// Blocks done and total of a running mkfs.
#include "vemo_fs_info.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "vemo_fsutil.h"
#include "private/vemo_log.h"

// Opens the progress file named after the device, parses its first line as done/total and stores
// both counts. The outputs are written only once both numbers have been read. The extern "C"
// wrapper turns a failed allocation into an error code, as the path is built in std::string.
static int MkfsStatusGet(const char *szDevPath, uint64_t *pDone, uint64_t *pTotal)
{
    if (!szDevPath || !pDone || !pTotal) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = "/tmp/mkfs.progress." + vemo::FsProgressSuffix(szDevPath);
    // mkfs writes it in /tmp: only root's own file is read.
    vemo::UniqueFile fp(vemo::FixedFileFopenRead(path.c_str()));
    if (!fp) {
        // A file that does not exist gets its own code, apart from other open failures.
        VEMO_SET_ERR(errno == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_OPEN);
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to open file: %s , errno : %m", path.c_str());
        return -1;
    }
    char szLine[64] = "";
    // An empty or unreadable file becomes an empty line, which sscanf then rejects.
    if (!fgets(szLine, sizeof(szLine), fp.get())) szLine[0] = '\0';
    szLine[strcspn(szLine, "\n")] = '\0';
    unsigned long long done = 0, total = 0;
    if (sscanf(szLine, "%llu/%llu", &done, &total) != 2) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        VEMO_LOG("Failed to sscanf '%s' from file: %s , errno : %m", szLine, path.c_str());
        return -1;
    }
    *pDone = done;
    *pTotal = total;
    return 0;
}

extern "C" int fs_mkfs_status_get(const char *szDevPath, uint64_t *pDone, uint64_t *pTotal)
{
    try {
        return MkfsStatusGet(szDevPath, pDone, pTotal);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
