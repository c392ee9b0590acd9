// The share database lives in world-writable /tmp: a file there is read
// only when it is root's own (vemo::FixedFileTrusted).
#ifndef VEMO_SHARE_DB_FILE_H
#define VEMO_SHARE_DB_FILE_H

#include <sys/stat.h>

#include "private/vemo_fixed_file.h"
#include "vemo_share.h"

namespace vemo {

// The file a handle was opened on, so that a handle whose file has been
// replaced by another process's rebuild is told by the file's identity
// (its own view of the deprecated mark may be a cached page).
void ShareDbRemember(const VEMO_SHARE_DB *pShareDb, const struct stat &st);
void ShareDbForget(const VEMO_SHARE_DB *pShareDb);
// True when the handle is known and the file now at the path is another.
bool ShareDbReplaced(const VEMO_SHARE_DB *pShareDb, const struct stat &st);

}  // namespace vemo

#endif
