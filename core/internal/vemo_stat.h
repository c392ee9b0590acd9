// Shared by the extended stat functions: the call itself with the creation
// time fallback, and the earliest ordinary time of a record.
#ifndef VEMO_PRIVATE_STAT_H
#define VEMO_PRIVATE_STAT_H

#include "vlibc_stat.h"

namespace vemo {

enum class XStatCall { kPath, kFd, kLink };

// Runs the stat (path or fd as the call needs) with the caller's flags and,
// when the creation time was asked for and the file keeps none, stores the
// earliest ordinary time as the creation time (from the record itself when
// VEMOST_STAT was asked for, else from a second call). 0, or -1 (0x0A00).
int XStatRun(XStatCall call, const char *path, int fd, unsigned int flags, VEMOStat *st);

// True when a creation time reads as unknown (seconds 0 or -1).
bool CrtimeUnknown(const VEMOStatTime &ts);

// The earlier of modification and change time, then the earlier of that and
// the access time; when that one's seconds are 0 or -1, the earlier of
// modification and change time.
VEMOStatTime EarliestTime(const VEMOStat &st);

}  // namespace vemo

#endif
