// The share database lives in world-writable /tmp: a file there is read
// only when it is root's own (vemo::FixedFileTrusted).
#ifndef VEMO_SHARE_DB_FILE_H
#define VEMO_SHARE_DB_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <set>
#include <string>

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

// The change mark: a bookkeeping record that every change of a share
// record replaces, under the lock the writer holds, with a value of its own.
// A process that has seen the whole file (the smb.conf dump) and changed
// it since only itself knows the mark and the keys it changed, so its next
// dump reads those records alone; any other writer's change, a rebuild (a
// new file has no mark) or a failure makes it read every record again.
// Before a record of `szKey` (cbKey raw bytes, as stored) is changed; false
// with the error state when the mark cannot be written.
bool ShareDbChanging(VEMO_SHARE_DB *pShareDb, const char *szKey, size_t cbKey);
// True with the keys changed by this process since the whole file was
// seen, when no other change came between; false otherwise.
bool ShareDbChangedKeys(VEMO_SHARE_DB *pShareDb, std::set<std::string> *pKeys);
// After every record was read (or the changed ones): this process is in
// step with the file; it is given a mark when it has none. False when the
// mark cannot be had.
bool ShareDbChangesSeen(VEMO_SHARE_DB *pShareDb);
void ShareDbChangesForget();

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
