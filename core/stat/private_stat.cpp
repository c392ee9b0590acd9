// The extended stat call with its creation-time fallback.
#include "vemo_stat.h"

#include "platform/vemo_xstat.h"
#include "private/vemo_log.h"

namespace vemo {
namespace {

// Picks the platform call for the lookup kind; path is unused for kFd, and fd for the two path
// kinds.
int Call(XStatCall call, const char *path, int fd, unsigned int flags, VEMOStat *st)
{
    switch (call) {
    case XStatCall::kPath:
        return VEMOXStat(path, flags, st);
    case XStatCall::kLink:
        return VEMOXLStat(path, flags, st);
    case XStatCall::kFd:
        return VEMOXFStat(fd, flags, st);
    }
    return -1;
}

// a before b (seconds first, then nanoseconds; signed).
bool Before(const VEMOStatTime &a, const VEMOStatTime &b)
{
    if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec;
    return a.tv_nsec < b.tv_nsec;
}

}  // namespace

// Only the seconds count: 0 and -1 both mean that no time was recorded, whatever the nanoseconds
// say.
bool CrtimeUnknown(const VEMOStatTime &ts) { return ts.tv_sec == 0 || ts.tv_sec == -1; }

VEMOStatTime EarliestTime(const VEMOStat &st)
{
    VEMOStatTime mc = Before(st.st_ctim, st.st_mtim) ? st.st_ctim : st.st_mtim;
    VEMOStatTime all = Before(st.st_atim, mc) ? st.st_atim : mc;
    // An access time of 0 would win as earliest, so it is passed over: atime 0, mtime 50 and ctime
    // 40 give 40.
    return CrtimeUnknown(all) ? mc : all;
}

int XStatRun(XStatCall call, const char *path, int fd, unsigned int flags, VEMOStat *st)
{
    if (Call(call, path, fd, flags, st) != 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (!(flags & VEMOST_CRTIME) || !CrtimeUnknown(st->st_crtim)) return 0;
    // The caller asked for the ordinary times too, so they are already in st and no second call is
    // needed.
    if (flags & VEMOST_STAT) {
        st->st_crtim = EarliestTime(*st);
        return 0;
    }
    // The ordinary times were not requested, so they are read into a scratch struct and only the
    // result reaches st. The caseless flag is kept so the same file is found.
    VEMOStat scratch = {};
    if (Call(call, path, fd, VEMOST_STAT | (flags & VEMOST_IS_CASELESS), &scratch) != 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    st->st_crtim = EarliestTime(scratch);
    return 0;
}

}  // namespace vemo
