// VLIBCBdbFileSyncTimeSet: records a source file's modification time.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Stores the file's modification time, cut to 32 bits, under a key built from its name, so each
// spelling of a path has its own record.
extern "C" int VLIBCBdbFileSyncTimeSet(BdbHandle *pDb, const char *szFileName)
{
    if (!VEMO_ARG_OK(((void *)0) != pDb, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != szFileName, 0)) {
        return -1;
    }
    // The key, NUL included, fits 256 bytes.
    if (strlen(szFileName) > 239) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    struct stat st;
    // A file already deleted but still reachable has no links left and counts as a failure.
    if (stat(szFileName, &st) != 0 || st.st_nlink == 0) {
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    char key[256];
    int len = snprintf(key, sizeof key, BDB_KEY_FILE_SYNC_TIME, szFileName);
    // The + 1 makes the NUL part of the key.
    return vemo::BdbSetInt32(pDb, key, static_cast<size_t>(len) + 1, static_cast<int32_t>(st.st_mtime));
}
