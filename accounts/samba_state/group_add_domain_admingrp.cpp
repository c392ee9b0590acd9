// group_add_domain_admingrp: gives the domain's admin groups the admin
// rights of the file service ("admin users" of smb.conf [global]).
#include <stdio.h>
#include <string.h>

#include <string>

#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_szhash.h"

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"

namespace {

// Rewrites "admin users" in the [global] section of smb.conf to match the box's domain membership.
// The entry point allocates a hash and takes the Samba lock, and Update then loads the section,
// works out the value and writes the section back. For security "ads" or "domain" the groups come
// from the workgroup name or, when winbindd's pid file exists, from the domain SID and the names
// behind two RIDs. With another security value the entry is set to an empty string.
const char kSmbConf[] = "/usr/vemo/etc/smb.conf";
const char kWinbinddPid[] = "/var/run/winbindd.pid";
constexpr size_t kAdminGroupsSize = 1031;
constexpr size_t kNameSize = 515;

// The name of the account <domain SID>-<rid>; empty when it is unknown.
std::string NameOfRid(const char *sid, const char *rid)
{
    // Large enough for the caller's longest SID: 1023 characters, the dash and a three-digit RID
    // make 1027.
    char full[1100];
    snprintf(full, sizeof full, "%s-%s", sid, rid);
    char name[kNameSize] = "";
    if (VEMODomainNameGetBySid(full, name, sizeof name) != 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "VEMODomainNameGetBySid(%s) fail", full);
        return std::string();
    }
    return name;
}

// The "admin users" value of a domain member.
bool VEMOGroupGetDefaultDomainAdminGroup(const SzHash *global, std::string *groups)
{
    const char *workgroup = VLIBCSzHashGetValue(global, "workgroup");
    if (!workgroup || !*workgroup) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        VEMO_LOG_ERRSTATE("VLIBCSzHashGetValue(workgroup) fail");
        return false;
    }
    // Without the pid file winbind is not asked, and the names are composed from the workgroup:
    // CORP gives "@CORP\Enterprise Admins,@CORP\Domain Admins".
    if (!VLIBCFileExist(kWinbinddPid)) {
        *groups = std::string("@") + workgroup + "\\Enterprise Admins,@" + workgroup + "\\Domain Admins";
    } else {
        char sid[1024] = "";
        // Only 1 means that sid was filled; 0 says that the box is in no domain or its file
        // service is off. This call takes the FILE_LOCK_VEMOINFO lock while the caller holds
        // FILE_LOCK_SMB, so code needing both should take them in that order.
        if (wins_domsid_get(sid, sizeof sid) != 1) {
            // The 0 answer can arrive without an error code; one is supplied then, while a code
            // already set is kept.
            if (VLIBCErrorStateCode() == VLIBERR_NONE) VEMO_SET_ERR(VLIBERR_DOMAIN_SID);
            VEMO_LOG_ERRSTATE("Fail to get domain sid");
            VEMO_LOG_ERRSTATE("VEMOGroupGetDefaultDomainAdminGroup fail");
            return false;
        }
        // 512 and 519 are the well-known RIDs of Domain Admins and Enterprise Admins. Asking by
        // RID also finds groups whose names are localized or changed.
        std::string admins = NameOfRid(sid, "512");
        std::string enterprise = NameOfRid(sid, "519");
        groups->clear();
        if (!admins.empty()) *groups = "@" + admins;
        // The comma is added only if the first name was found, so one unknown group leaves no
        // stray separator. If neither is known, the value is empty and the function still
        // succeeds.
        if (!enterprise.empty()) *groups += (admins.empty() ? "@" : ",@") + enterprise;
    }
    // The longest value accepted is 1029 characters, as 1029 + 1 is still below 1031.
    if (groups->size() + 1 >= kAdminGroupsSize) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        VEMO_LOG_ERRSTATE("VEMOGroupGetDefaultDomainAdminGroup fail");
        return false;
    }
    return true;
}

// The hash goes by address to the calls that fill it, so the caller must free the pointer it holds
// afterwards and not a copy taken before.
int Update(SzHash **global)
{
    if (VLIBCFileGetSection(kSmbConf, "global", global) < 0) {
        VEMO_LOG_ERRSTATE("VLIBCFileGetSection(%s, %s) fail (%m)", kSmbConf, "global");
        return -1;
    }
    const char *security = VLIBCSzHashGetValue(*global, "security");
    if (!security) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        VEMO_LOG_ERRSTATE("VLIBCSzHashGetValue(security) fail");
        return -1;
    }
    std::string groups;
    if ((!strcmp(security, "ads") || !strcmp(security, "domain")) &&
        !VEMOGroupGetDefaultDomainAdminGroup(*global, &groups))
        return -1;
    if (VLIBCSzHashSetValue(global, "admin users", groups.c_str()) < 0) {
        VEMO_LOG_ERRSTATE("Fail to VLIBCSzHashSetValue(%s) for %s section in %s", "admin users", "global", kSmbConf);
        return -1;
    }
    if (VLIBCFileSetSection(kSmbConf, "global", nullptr, *global, "\t%s=%s\n") < 0) {
        VEMO_LOG_ERRSTATE("Fail to VLIBCFileSetSection(%s, %s) for adding 'admin users'", kSmbConf, "global");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int group_add_domain_admingrp(void)
{
    SzHash *global = VLIBCSzHashAlloc(1024);
    if (!global) {
        VEMO_LOG_ERRSTATE("Failed to alloc hash, (%m)");
        return -1;
    }
    // smb.conf is shared with the share library: read and rewrite it under
    // the Samba lock, so that no change of theirs is lost in between.
    vemo::LockBits lock(FILE_LOCK_SMB, FILE_LOCK_EXCLUSIVE, 10);
    if (!lock.held()) {
        VEMO_LOG_ERRSTATE("Failed to lock smb.conf");
        VLIBCSzHashFree(global);
        return -1;
    }
    int ret = Update(&global);
    lock.Release();
    VLIBCSzHashFree(global);
    return ret;
}
