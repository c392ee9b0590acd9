// raid_bad_sector_remap: switches the bad-sector remapping of an array.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Writes "1" or "0" to the array's auto_remap entry in sysfs, after checking that the path is a
// plain md node.
extern "C" int raid_bad_sector_remap(const char *szMdPath, int on)
{
    int md = -1, end = 0;
    // The "%n" is not counted in sscanf's result, so 1 is a full match. For "/dev/md3p1" it stores
    // 8, and the 'p' found there rejects the path.
    if (!szMdPath || sscanf(szMdPath, "/dev/md%d%n", &md, &end) != 1 || md < 0 || szMdPath[end] != '\0') {
        VEMO_LOG("invalide path %s, errno=%m", szMdPath ? szMdPath : "(null)");
        return -1;
    }
    char szFile[64];
    snprintf(szFile, sizeof szFile, "/sys/block/md%d/md/auto_remap", md);
    const char *text = on ? "1\n" : "0\n";
    vemo::UniqueFd fd(vemo::spaces::SysfsOpen(szFile, O_WRONLY | O_TRUNC | O_NOFOLLOW));
    // Both texts are two bytes long, the digit and its newline.
    if (fd.get() < 0 || !vemo::WriteFull(fd.get(), text, 2)) {
        VEMO_LOG("failed to %s, errno=0x%X", szFile, errno);
        return -1;
    }
    return 0;
}
