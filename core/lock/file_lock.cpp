// VLIBCFileLock: take lock bits, shared or exclusive, within a time limit.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vlibc_lock.h"

#include "vemo_lock_table.h"
#include "private/vemo_file.h"
#include "private/vemo_log.h"

namespace {

constexpr useconds_t kRetryMicros = 50000;

enum class Take { kAll, kRetry, kRefused, kCheck };

// Whether the lock folder and its files were checked in this process.
bool g_dirChecked = false;

// A lock file as the folder check leaves it: a regular file of root's that
// no one else may open.
bool LockFileSound(const struct stat &st) { return st.st_uid == 0 && (st.st_mode & 077) == 0; }

// One attempt over the table. Every bit taken in this attempt is given back
// unless all of them were acquired. With `check`, a lock file that cannot be
// opened or is not as the folder check leaves it ends the attempt with
// kCheck.
Take TryOnce(uint64_t want, int op, bool check)
{
    uint64_t taken = 0, acquired = 0;
    for (vemo::FileLockEntry *row = vemo::g_fileLockTable; row->bit; row++) {
        if (!(row->bit & want)) continue;
        if (row->stream) {
            row->refcount++;
            taken |= row->bit;
            if (row->mode == FILE_LOCK_SHARED && op == FILE_LOCK_EXCLUSIVE) {
                // An upgrade from shared to exclusive could deadlock two
                // readers; it is refused at once.
                vemo::FileLockRelease(taken);
                return Take::kRefused;
            }
            acquired |= row->bit;
            continue;
        }
        struct stat st;
        vemo::UniqueFd fd = vemo::OpenRegularNoFollow(row->path, O_RDONLY, &st);
        if (check && (!fd.valid() || !LockFileSound(st))) {
            vemo::FileLockRelease(taken);
            return Take::kCheck;
        }
        if (!fd.valid()) continue;
        FILE *fp = fdopen(fd.get(), "r");
        if (!fp) continue;
        fd.release();
        row->stream = fp;
        row->refcount = 1;
        taken |= row->bit;
        if (flock(fileno(fp), op) != 0) {
            vemo::FileLockRelease(taken);
            return Take::kRetry;
        }
        row->mode = op;
        acquired |= row->bit;
    }
    if (acquired == want) return Take::kAll;
    vemo::FileLockRelease(taken);
    return Take::kRetry;
}

}  // namespace

namespace vemo {

int FileLockTake(uint64_t want, int op, int timeout)
{
    // The folder and all lock files are checked by the first take of the
    // process; later takes check them again when the open of a lock file
    // they need finds it missing, replaced or open to others, so that a
    // take never holds a lock file the check would not have passed.
    bool check = true;
    if (!g_dirChecked) {
        if (VLIBCFileLockCheckDir() != 0) return -1;
        g_dirChecked = true;
        check = false;
    }

    const long long attempts = timeout < 0 ? 0 : static_cast<long long>(timeout) * 20 + 1;
    for (long long i = 0; i < attempts; i++) {
        if (i > 0) usleep(kRetryMicros);
        Take t = TryOnce(want, op, check);
        if (t == Take::kCheck) {
            if (VLIBCFileLockCheckDir() != 0) return -1;
            check = false;
            t = TryOnce(want, op, check);
        }
        if (t == Take::kAll) return 0;
        if (t == Take::kRefused) break;
    }
    VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
    return -1;
}

}  // namespace vemo

extern "C" int VLIBCFileLock(int lockArg, int timeout)
{
    const int op = lockArg & FILE_LOCK_OP_MASK;
    const uint64_t want = vemo::RowBits(lockArg, 0);
    // FILE_LOCK_SHARED and FILE_LOCK_EXCLUSIVE are these two values.
    if (!VEMO_ARG_OK((LOCK_SH | LOCK_NB) == op || (LOCK_EX | LOCK_NB) == op, op)) {
        return -1;
    }
    // The bits asked for: everything above FILE_LOCK_OP_MASK.
    if (!VEMO_ARG_OK(0 != (lockArg & ~0xF), static_cast<int>(want))) {
        return -1;
    }
    return vemo::FileLockTake(want, op, timeout);
}
