// ShareNameLengthCheck: stops a tree walk at a name too long for an
// encrypted share.
#include <string.h>

#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_eventlog.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"

namespace {

// Names inside an encrypted folder grow when they are encrypted; longer
// ones could not be stored.
constexpr size_t kEncNameMax = 142;
constexpr unsigned int kEventFolderNameTooLong = 0x11800D14;
constexpr unsigned int kEventFileNameTooLong = 0x11800D15;

}  // namespace

extern "C" int ShareNameLengthCheck(const char *szPath, const struct stat *pStat, int flag, struct FTW *pFtw)
{
    (void)pStat;
    if (flag != FTW_F && flag != FTW_D && flag != FTW_DP) return 0;
    if (!szPath || !pFtw) return 0;
    const char *szBase = szPath + pFtw->base;
    if (strlen(szBase) <= kEncNameMax) return 0;
    log_set1(1, 3, flag == FTW_F ? kEventFileNameTooLong : kEventFolderNameTooLong, szPath, "", "", "");
    VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
    return 1;
}
