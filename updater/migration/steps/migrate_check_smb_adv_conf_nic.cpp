// MigrateCheckSmbAdvConfNic: drops vanished interfaces from the Samba
// "register nic" list.
#include <stdio.h>
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_win_advconf.h"
#include "vlibc_string.h"

// Splits the stored interface list, lets wins_check_nic filter it in place, and saves the joined
// remainder only if something was dropped.
extern "C" int MigrateCheckSmbAdvConfNic(void)
try {
    vemo::migrate::ListHolder list(1024);
    size_t cbJoined = 100;
    char *szJoined = static_cast<char *>(malloc(cbJoined));
    if (!list.p || !szJoined) {
        free(szJoined);
        return -1;
    }
    // Holds the address of the pointer, not its value: the join receives &szJoined and may replace
    // the buffer, and the current one must be freed.
    struct Free {
        char **pp;
        ~Free() { free(*pp); }
    } freeJoined{&szJoined};

    VEMO_WIN_ADVCONF conf;
    if (wins_get_advconf(&conf) < 0) return -1;
    if (conf.szRegisterNic[0] == '\0') return 0;
    if (VLIBCStrSep(conf.szRegisterNic, ",", &list.p) < 0) return -1;
    // Saved before the check, which can shrink the list. With 3 names and a result of 2, the list
    // is rewritten.
    const int nItem = list.p->nItem;
    if (wins_check_nic(&list.p) == nItem) return 0;

    if (list.p->nItem == 0) {
        conf.szRegisterNic[0] = '\0';
    } else {
        if (VLIBCSzListJoin(list.p, ",", &szJoined, &cbJoined) < 0) return -1;
        snprintf(conf.szRegisterNic, sizeof conf.szRegisterNic, "%s", szJoined);
    }
    return wins_set_advconf(conf, VEMO_WIN_ADVCONF_DOMAIN) < 0 ? -1 : 0;
}
VEMO_GUARD_END(-1)
