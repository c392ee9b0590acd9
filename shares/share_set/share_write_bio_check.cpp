// ShareWriteBioCheck: write bios off on the RAID5/6 arrays of a share's
// volume.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_share_set.h"
#include "vemo_space.h"
#include "vlibc_info.h"

// Writes 0 to the writebio attribute of the RAID 5 and 6 arrays under a share's volume. The path
// is reduced to its volume, that volume is looked up among the known spaces, and the arrays of the
// matching space are walked. With USB volume support the whole check is skipped as a success,
// while a volume without a matching space is a failure.
extern "C" int ShareWriteBioCheck(const char *szPath)
{
    if (VLIBCConfSupportCheck("support_usb_volume")) return 0;
    if (!VEMO_ARG_OK(NULL != szPath, 0)) return -1;
    char szVol[4095];
    if (VEMOShareNamePathGet(szPath, szVol, sizeof szVol) != 0) {
        VEMO_LOG("can't get volume path of share:[%s] ", szPath);
        return -1;
    }
    SPACE_INFO *pSpaces = nullptr;
    // Points into the pSpaces list and owns nothing, so that list must stay allocated until the
    // array walk is done.
    const SPACE_INFO *pSpace = nullptr;
    if (space_info_enum_by_type(SPACE_TYPE_VOLUME, &pSpaces) >= 0)
        for (const SPACE_INFO *p = pSpaces; p && !pSpace; p = p->next)
            if (strcmp(p->szReference, szVol) == 0) pSpace = p;
    if (!pSpace) {
        VEMO_LOG("Failed to get space info of path[%s]", szPath);
        space_info_free(pSpaces);
        return -1;
    }
    int ret = 0;
    for (const RAID_LIST *p = pSpace->pRaidList; p; p = p->next) {
        if (!p->pInfo || !(p->pInfo->level & (RAID_LEVEL_5 | RAID_LEVEL_6))) continue;
        // Array number 2 gives /sys/block/md2/md/writebio.
        const std::string attr = "/sys/block/md" + std::to_string(p->pInfo->mdNum) + "/md/writebio";
        int fd = vemo::EntryOpen(attr.c_str(), O_WRONLY | O_TRUNC).release();
        const bool ok = fd >= 0 && vemo::WriteFull(fd, "0\n", 2);
        if (fd >= 0 && close(fd) != 0) VEMO_LOG("Failed to modify [%s]", attr.c_str());
        if (!ok) {
            VEMO_LOG("Failed to modify [%s]", attr.c_str());
            ret = -1;
            // Leaves the loop without returning, so that the list is still freed below.
            break;
        }
    }
    space_info_free(pSpaces);
    return ret;
}
