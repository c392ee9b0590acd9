// raid_check_active: whether an array's state begins with "clean".
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_sysfs.h"
#include "vlibc_error.h"

// Reads the first line of the array's array_state entry and answers 1 or 0 by its opening word, or
// -1 when the path or the entry cannot be used.
extern "C" int raid_check_active(const char *szMdPath)
{
    if (!VEMO_ARG_OK(NULL != szMdPath, 0)) return -1;
    const int md = vemo::raid::MdNumber(szMdPath);
    if (md < 0) {
        VEMO_SET_ERR(0xBE00);
        return -1;
    }
    const std::string path = "/sys/block/md" + std::to_string(md) + "/md/array_state";
    std::string line;
    const int rc = vemo::raid::FirstLine(path, line, 63);
    if (rc < 0) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (rc == 0) {
        VEMO_LOG("Fail to get result from [%s]", path.c_str());
        return -1;
    }
    // Comparing five characters ignores whatever follows the word; a line "active" gives 0.
    return strncmp(line.c_str(), "clean", 5) == 0 ? 1 : 0;
}
