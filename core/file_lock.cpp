// VLIBCFileLock: take lock bits, shared or exclusive, within a time limit.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "vlibc_lock.h"

#include "vemo_lock_table.h"
#include "private/vemo_file.h"
#include "private/vemo_log.h"

namespace {

constexpr useconds_t kRetryMicros = 50000;

enum class Take { kAll, kRetry, kRefused };

// One attempt over the table. Every bit taken in this attempt is given back
// unless all of them were acquired.
Take TryOnce(uint64_t want, int op)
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
        vemo::UniqueFd fd = vemo::OpenRegularNoFollow(row->path, O_RDONLY);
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
    if (VLIBCFileLockCheckDir() != 0) return -1;

    const long long attempts = timeout < 0 ? 0 : static_cast<long long>(timeout) * 20 + 1;
    for (long long i = 0; i < attempts; i++) {
        if (i > 0) usleep(kRetryMicros);
        Take t = TryOnce(want, op);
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
