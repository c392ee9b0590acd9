// What a database built from a source file knows of that file. The 4-byte
// sync time ("#VEMO@SYNC@TIME", whole seconds) stays as other programs read
// it; beside it, "#VEMO@SYNC@SOURCE" keeps the source's inode, size and
// modification and change times to the nanosecond, so that a change made
// within the same second as the build is still seen.
//
// The record, 44 bytes, little-endian, the same in every build: "VSS1", the
// inode (64 bits), the size (64 bits), the modification time (seconds, 64
// bits; nanoseconds, 32 bits) and the change time (likewise).
#ifndef VEMO_PRIVATE_BDB_SOURCE_H
#define VEMO_PRIVATE_BDB_SOURCE_H

#include <sys/stat.h>

#include "vlibc_bdb.h"

namespace vemo {

inline constexpr char kBdbSourceKey[] = "#VEMO@SYNC@SOURCE";  // stored without its NUL

// Records `source` (the status of the file, taken before the build read
// it) in both records. 0, or -1 with the wrapper's code.
int BdbSourceStampSet(BdbHandle *db, const struct stat &source);

// Whether the database must be built again from the file whose status is
// `source` now: 0 when both records match it, 1 when either does not (a
// database that has only the 4-byte time, as older builds and other writers
// leave it, is rebuilt once), -1 when the 4-byte time cannot be read (the
// code of VLIBCBdbIsNeedToRebuild).
int BdbSourceChanged(BdbHandle *db, const struct stat &source);

}  // namespace vemo

#endif
