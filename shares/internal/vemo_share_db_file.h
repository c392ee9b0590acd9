// The share database lives in world-writable /tmp: a file there is read
// only when it is root's own (vemo::FixedFileTrusted).
#ifndef VEMO_SHARE_DB_FILE_H
#define VEMO_SHARE_DB_FILE_H

#include <sys/stat.h>

#include "private/vemo_fixed_file.h"
#include "vemo_share.h"
#include "vlibc_error.h"

namespace vemo {

// The file a handle was opened on, so that a handle whose file has been
// replaced by another process's rebuild is told by the file's identity
// (its own view of the deprecated mark may be a cached page).
// `live`: opened on the share database's own path (not a rebuild file).
void ShareDbRemember(const VEMO_SHARE_DB *pShareDb, const struct stat &st, bool live);
void ShareDbForget(const VEMO_SHARE_DB *pShareDb);
// True when the handle is known and the file now at the path is another.
bool ShareDbReplaced(const VEMO_SHARE_DB *pShareDb, const struct stat &st);
// The handle `to` reads the file `from` was opened on.
void ShareDbTakeOver(const VEMO_SHARE_DB *to, const VEMO_SHARE_DB *from);
// Whether the handle was opened on the share database's own path.
bool ShareDbLive(const VEMO_SHARE_DB *pShareDb);
// The file a rebuild of this process put in place last, and whether a file
// is still that file as the rebuild left it.
void ShareDbBuilt(const struct stat &st);
bool ShareDbIsBuilt(const struct stat &st);

// Before smb.conf is rewritten from the records: the file is made to ask
// for a rebuild (its sync time 0) and written out with the records, so
// that whatever stops the rewrite or what follows it (a kill, a full disk)
// leaves a file that the next open builds anew from smb.conf, never one
// that looks in step with a smb.conf it differs from. The dump stores the
// real sync time once smb.conf is in place. False with the error state
// when the file cannot be written.
bool ShareDbMarkUnsure(VEMO_SHARE_DB *pShareDb);

// Whether a failed read of the database says the file is at fault: any code
// but an absent key or share, memory, or the caller's own arguments.
bool ShareDbReadFault(int code);

// After a read through a handle of the share database (ShareDbLive) failed
// with a fault of the file: rebuilds
// the database from smb.conf, logging the file and the reason, and reopens
// the handle on the new file (without a rebuild when another process has
// replaced the file already). A file this process built itself is not
// rebuilt again. True when the handle now reads a new file; false with the
// error state of the failure.
bool ShareDbRepair(VEMO_SHARE_DB *pShareDb, const char *what);

// Runs the read fn() (below 0 on failure, the error state set); when it fails
// with a fault of the file, the database is repaired once and the read run
// again. fn's result; when the repair fails, the error state of the read.
template <typename Fn>
int ShareDbRead(VEMO_SHARE_DB *pShareDb, const char *what, Fn fn)
{
    int ret = fn();
    if (ret >= 0 || !ShareDbReadFault(VLIBCErrorStateCode())) return ret;
    const int code = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
    const char *file = VLIBCErrorStateFile();
    if (ShareDbRepair(pShareDb, what)) return fn();
    VLIBCErrorStateSet(code, file, line);
    return ret;
}

}  // namespace vemo

#endif
