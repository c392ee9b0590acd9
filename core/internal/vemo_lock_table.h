// The process's table of lock files: one row per FileLockBits bit, then one
// per FileLockBits2 bit. A row's bit is 64 bits wide: the second word's bits
// stand in its upper half.
#ifndef VEMO_PRIVATE_LOCK_TABLE_H
#define VEMO_PRIVATE_LOCK_TABLE_H

#include <stdint.h>
#include <stdio.h>

namespace vemo {

struct FileLockEntry {
    FILE *stream;      // the lock file, open while this process holds the bit
    const char *path;  // /tmp/lock/lock_<name>
    uint64_t bit;      // the row's bit (see RowBits); 0 closes the table
    int32_t refcount;  // takes of this bit that the process holds
    int32_t mode;      // flock operation the bit is held with (5 shared, 6 exclusive)
};

// The row bits of a lock argument's bits (the low four bits dropped) and of
// a second word's.
inline uint64_t RowBits(int bits, int bits2)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(bits2) & ~0xFu) << 32) | (static_cast<uint32_t>(bits) & ~0xFu);
}

// In the order every take visits the rows; closed by a row whose bit is 0.
extern FileLockEntry g_fileLockTable[];

// Releases one take of every held row whose bit is in `bits`; the last take
// unlocks and closes the file. 0, or -1 (0x0500 when an unlock failed).
int FileLockRelease(uint64_t bits);

// VLIBCFileLock of the row bits `want` with the flock operation `op`. 0, or
// -1 (0x0400, or the directory check's code).
int FileLockTake(uint64_t want, int op, int timeout);

}  // namespace vemo

#endif
