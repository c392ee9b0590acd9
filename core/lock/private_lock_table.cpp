// The lock table shared by the lock operations, and the release of takes.
#include <sys/file.h>

#include "vemo_lock_table.h"
#include "vlibc_lock.h"
#include "private/vemo_log.h"

namespace vemo {

// Keeps one process-wide row per lock file with its stream, take count and mode. The first take of
// a bit opens and locks the file; later takes only raise the count, and FileLockRelease lowers it
// until the last one unlocks and closes. A null stream means this process does not hold the row.
#define VEMO_LOCK_ROW(name, bit)                     \
    {                                                \
        nullptr, "/tmp/lock/lock_" name, (bit), 0, 0 \
    }

// Every walk ends at the first row whose bit is 0, so that row must stay last. Row order is also
// the order of taking: a request for 0x810 locks vemoinfo before pw.
FileLockEntry g_fileLockTable[] = {
    VEMO_LOCK_ROW("vemoinfo", 0x800),
    VEMO_LOCK_ROW("pw", 0x10),
    VEMO_LOCK_ROW("gr", 0x20),
    VEMO_LOCK_ROW("rc", 0x80),
    VEMO_LOCK_ROW("host", 0x100),
    VEMO_LOCK_ROW("smb", 0x40),
    VEMO_LOCK_ROW("exports", 0x200),
    VEMO_LOCK_ROW("nw", 0x400),
    VEMO_LOCK_ROW("apple", 0x1000),
    VEMO_LOCK_ROW("snmp", 0x2000),
    VEMO_LOCK_ROW("win", 0x4000),
    VEMO_LOCK_ROW("tapebkp", 0x8000),
    VEMO_LOCK_ROW("connect", 0x10000),
    VEMO_LOCK_ROW("usbidmap", 0x20000),
    VEMO_LOCK_ROW("duseruid", 0x40000),
    VEMO_LOCK_ROW("dusergid", 0x80000),
    VEMO_LOCK_ROW("fstab", 0x100000),
    VEMO_LOCK_ROW("hotswap", 0x200000),
    VEMO_LOCK_ROW("space", 0x400000),
    VEMO_LOCK_ROW("ttys1", 0x800000),
    VEMO_LOCK_ROW("srvmgr", 0x1000000),
    VEMO_LOCK_ROW("vemomount", 0x2000000),
    VEMO_LOCK_ROW("lunbkptask", 0x4000000),
    VEMO_LOCK_ROW("lunbkp_env", 0x8000000),
    VEMO_LOCK_ROW("pkg", 0x10000000),
    VEMO_LOCK_ROW("ftp_currlog", 0x20000000),
    VEMO_LOCK_ROW("sshd_refernce", 0x40000000),
    VEMO_LOCK_ROW("sftp_currlog", 0x80000000u),
    VEMO_LOCK_ROW("schedtask", RowBits(0, FILE_LOCK2_SCHEDTASK)),
    VEMO_LOCK_ROW("crontab", RowBits(0, FILE_LOCK2_CRONTAB)),
    {nullptr, nullptr, 0, 0, 0},
};

int FileLockRelease(uint64_t bits)
{
    int ret = 0;
    for (FileLockEntry *row = g_fileLockTable; row->bit; row++) {
        // Bits that are not held are skipped without an error.
        if (!(row->bit & bits) || !row->stream) continue;
        // With a count of 2, the first release leaves 1 and keeps the lock; the second goes on to
        // unlock.
        if (row->refcount >= 2) {
            row->refcount--;
            continue;
        }
        if (flock(fileno(row->stream), LOCK_UN) != 0) {
            VEMO_LOG("flock(%s, LOCK_UN) failed, errno=%m", row->path);
            VEMO_SET_ERR(VLIBERR_UNLOCK);
            ret = -1;
        }
        // The row is cleared even when unlocking or closing fails, so the next take opens the file
        // anew.
        if (fclose(row->stream) != 0) ret = -1;
        row->stream = nullptr;
        row->refcount = 0;
        row->mode = 0;
    }
    return ret;
}

}  // namespace vemo
