// The process's table of lock files: one row per FileLockBits bit.
#ifndef VEMO_PRIVATE_LOCK_TABLE_H
#define VEMO_PRIVATE_LOCK_TABLE_H

#include <stdint.h>
#include <stdio.h>

namespace vemo {

struct FileLockEntry {
    FILE *stream;      // the lock file, open while this process holds the bit
    const char *path;  // /tmp/lock/lock_<name>
    uint32_t bit;      // the row's FileLockBits bit; 0 closes the table
    int32_t refcount;  // takes of this bit that the process holds
    int32_t mode;      // flock operation the bit is held with (5 shared, 6 exclusive)
};

// In the order every take visits the rows; closed by a row whose bit is 0.
extern FileLockEntry g_fileLockTable[];

// Releases one take of every held row whose bit is in `bits`; the last take
// unlocks and closes the file. 0, or -1 (0x0500 when an unlock failed).
int FileLockRelease(uint32_t bits);

}  // namespace vemo

#endif
