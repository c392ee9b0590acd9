// wins_is_own_workgroup: whether a domain is the smb.conf workgroup.
#include <strings.h>

#include "private/vemo_log.h"
#include "vemo_samba_state.h"
#include "vemo_win_join.h"

// Gives 1 only for a match, ignoring case, with a non-empty configured workgroup. Everything else,
// a null name or a failed read included, gives 0 and sets the error state.
extern "C" int wins_is_own_workgroup(const char *szDomain)
{
    char workgroup[256] = "";
    if (!szDomain || wins_workgroup_get(workgroup, sizeof workgroup) < 0 || !workgroup[0] ||
        strcasecmp(workgroup, szDomain) != 0) {
        VEMO_SET_ERR(VLIBERR_NOT_OWN_WORKGROUP);
        return 0;
    }
    return 1;
}
