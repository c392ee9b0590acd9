// wins_domsid_get: the SID of the domain the box is in.
#include "vemo_samba_state.h"

#include "private/vemo_log.h"

// Fetches the domain's SID from winbind, first under the name from WINIQuery1 and then under the
// workgroup. Returns 1 with szSID filled, 0 when the box is in no domain or its file service is
// off, and -1 on failure.
extern "C" int wins_domsid_get(char *szSID, size_t cbSID)
{
    if (!VEMO_ARG_OK(((void *)0) != szSID, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 < cbSID, cbSID)) {
        return -1;
    }
    char name[256] = "";
    int inDomain = 0, fileService = 0;
    if (WINIQuery1(name, sizeof name, &inDomain, &fileService) != 0) return -1;
    if (!inDomain || !fileService) return 0;
    if (wins_domsid_query(name, szSID, cbSID) == 0) return 1;
    char workgroup[256] = "";
    if (wins_workgroup_get(workgroup, sizeof workgroup) == 0 && workgroup[0] &&
        wins_domsid_query(workgroup, szSID, cbSID) == 0)
        return 1;
    VEMO_SET_ERR(VLIBERR_DOMAIN_SID);
    return -1;
}
