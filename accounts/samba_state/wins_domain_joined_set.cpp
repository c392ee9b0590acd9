// wins_domain_joined_set: records whether the box is joined to a domain.
#include "vemo_samba_state.h"
#include "vlibc_info.h"

#include "private/vemo_log.h"

extern "C" int wins_domain_joined_set(int blJoined)
{
    if (VLIBCINFOSetKeyValue("domainjoined", blJoined ? "yes" : "no") != 0) {
        VEMO_LOG_ERRSTATE("Failed to set domainjoined");
        return -1;
    }
    if (blJoined && group_add_domain_admingrp() != 0) return -1;
    return 0;
}
