// VLIBCFileLockCloseAll: a forked child forgets its parent's locks.
#include "vlibc_lock.h"

#include "vemo_lock_table.h"

extern "C" int VLIBCFileLockCloseAll(void)
{
    // No unlock here: the flock belongs to the open file description that
    // the parent still holds; closing this process's copy leaves it held.
    int ret = 0;
    for (vemo::FileLockEntry *row = vemo::g_fileLockTable; row->bit; row++) {
        row->refcount = 0;
        row->mode = 0;
        if (row->stream) {
            if (fclose(row->stream) != 0) ret = -1;
            row->stream = nullptr;
        }
    }
    return ret;
}
