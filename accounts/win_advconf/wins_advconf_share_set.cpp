// wins_advconf_share_set: the share options into the [global] map.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_advconf.h"
#include "vemo_win_advconf.h"

// Turns the share half of the options into texts and stores them key by key in the caller's map,
// without writing a file. The first key that can't be stored ends it with -1, and the keys before
// it stay changed in the map.
extern "C" int wins_advconf_share_set(const VEMO_WIN_ADVCONF *pConf, SzHash **ppHash)
{
    using vemo::accounts::SetAdvKey;
    using vemo::accounts::YesNo;
    if (!VEMO_ARG_OK(NULL != pConf && NULL != ppHash, 0)) return -1;
    std::string level = std::to_string(pConf->logLevel);
    // strnlen stops at the array's size, so a text that fills szVetoFiles without a terminator
    // isn't read past its end.
    std::string veto(pConf->szVetoFiles, strnlen(pConf->szVetoFiles, sizeof pConf->szVetoFiles));
    // The pairs only borrow the texts of level and veto, which must live until the loop is done.
    const std::pair<const char *, const char *> keys[] = {
        {"follow symlinks", YesNo(pConf->blFollowSymlinks)},
        {"wide links", YesNo(pConf->blWideLinks)},
        {"allow insecure widelinks", YesNo(pConf->blWideLinks)},
        {"msdfs root", YesNo(pConf->blMsdfsRoot)},
        {"vfs objects", pConf->blDirsort ? "dirsort" : ""},
        {"enable veto files", YesNo(pConf->blEnableVetoFiles)},
        {"reset on zero vc", YesNo(pConf->blResetOnZeroVc)},
        {"log level", level.c_str()},
        {"veto files", veto.c_str()},
    };
    for (const auto &[key, value] : keys)
        if (!SetAdvKey(ppHash, key, value)) return -1;
    return 0;
}
