// The share database lives in world-writable /tmp: a file is read only when
// it is a regular file of this process's effective user that neither group
// nor others may write.
#ifndef VEMO_SHARE_DB_FILE_H
#define VEMO_SHARE_DB_FILE_H

#include <sys/stat.h>
#include <unistd.h>

#include "vemo_share.h"

namespace vemo {

inline bool ShareDbFileSafe(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && 0 == (st.st_mode & (S_IWGRP | S_IWOTH));
}

inline bool ShareDbFileSafe(const char *szPath)
{
    struct stat st;
    return lstat(szPath, &st) == 0 && ShareDbFileSafe(st);
}

// The file a handle was opened on, so that a handle whose file has been
// replaced by another process's rebuild is told by the file's identity
// (its own view of the deprecated mark may be a cached page).
void ShareDbRemember(const VEMO_SHARE_DB *pShareDb, const struct stat &st);
void ShareDbForget(const VEMO_SHARE_DB *pShareDb);
// True when the handle is known and the file now at the path is another.
bool ShareDbReplaced(const VEMO_SHARE_DB *pShareDb, const struct stat &st);

}  // namespace vemo

#endif
