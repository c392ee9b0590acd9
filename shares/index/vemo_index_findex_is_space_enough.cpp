// VEMOIndexFindexIsSpaceEnough: whether a share folder's volume has room
// for a file index.
#include <sys/statfs.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_index.h"
#include "vemo_index_client.h"
#include "vemo_share.h"

namespace {
// At least 10 MiB free.
constexpr unsigned long long kMinFreeBytes = 10485760ULL;
}  // namespace

// Answers 1 for enough room, 0 for too little and -1 on failure, so a caller must compare with 1:
// a failure is nonzero too.
extern "C" int VEMOIndexFindexIsSpaceEnough(const char *szSharePath)
try {
    if (!VEMO_ARG_OK(NULL != szSharePath, 0)) return -1;
    std::string dbPath;
    if (!vemo::shares::ShareIndexFile(szSharePath, VEMO_FINDEX_DB_NAME, &dbPath)) return -1;
    char szVolume[4096];
    if (VEMOShareNamePathGet(dbPath.c_str(), szVolume, sizeof szVolume) != 0) {
        VEMO_SET_ERR(VLIBERR_NO_VOLUME);
        return -1;
    }
    struct statfs st;
    // The free space is read through the held descriptor, so the figures belong to the folder that
    // was opened.
    vemo::UniqueFd volume = vemo::DirOpenNoFollow(szVolume);
    if (!volume.valid() || fstatfs(volume.get(), &st) != 0) {
        VEMO_LOG("statfs(%s) fail %m", szVolume);
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    // Both factors are widened before multiplying; with 4096-byte blocks, 2560 available blocks
    // make exactly 10485760 bytes, which still passes.
    const unsigned long long freeBytes =
        static_cast<unsigned long long>(st.f_bavail) * static_cast<unsigned long long>(st.f_bsize);
    return freeBytes >= kMinFreeBytes ? 1 : 0;
}
VEMO_GUARD_END(-1)
