// ErrWINISmbConfModify1: the [global] section of smb.conf for a domain
// (ADS or RPC) or a workgroup.
#include <string.h>

#include <new>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

namespace {

// Loads the [global] map of smb.conf, changes it in memory and writes it back in one call, so an
// earlier failure leaves the file as it was. Which keys change depends on the wanted state in
// pJoin and on the present one from WINIQuery1. ErrWINISmbConfModify1 holds the exclusive lock
// around the whole read and write, so Modify must not run without it.
int Modify(const VEMO_WIN_JOIN *pJoin, int blAds, int blSign)
{
    namespace d = vemo::domain;
    char name[256];
    int inDomain = 0;
    if (WINIQuery1(name, sizeof name, &inDomain, nullptr) < 0) return -1;
    SzHash *global = VLIBCSzHashAlloc(1024);
    if (!global) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    // Keeps a reference to the pointer, not a copy, so that it frees the map global names at the
    // end, even if a call replaced it through &global. It covers the returns as well as the throw
    // in set.
    struct Free {
        SzHash *&h;
        ~Free() { VLIBCSzHashFree(h); }
    } freeGlobal{global};
    int pairs = VLIBCFileGetSection(d::kSmbConf, "global", &global);
    if (pairs < 0) {
        VEMO_LOG_RAW(LOG_ERR, "(%d) VLIBCFileGetSection failed [%X]!!", __LINE__, VLIBCErrorStateCode());
        return -1;
    }
    if (wins_trim_mark_elements(global) < 0) return -1;
    auto set = [&](const char *key, const char *value) {
        if (VLIBCSzHashSetValue(&global, key, value) < 0) throw std::bad_alloc();
    };
    if (pJoin->blJoinDomain) {
        if (blAds) {
            set("realm", pJoin->szRealm);
            set("security", "ads");
            // An RPC join writes "no" to this key, so an ADS join has to take away what an earlier
            // one left.
            VLIBCSzHashRemoveKey(global, "client NTLMv2 auth");
        } else {
            set("realm", "*");
            set("security", "domain");
            set("client NTLMv2 auth", "no");
        }
    } else if (inDomain) {
        // Reached only when the box leaves a domain; a change from one workgroup to another leaves
        // realm and security alone.
        if (wins_is_ads()) set("realm", "*");
        set("security", "user");
        VLIBCSzHashRemoveKey(global, "password server");
        VLIBCSzHashRemoveKey(global, "client NTLMv2 auth");
    }
    if (blSign == 1) set("client ldap sasl wrapping", "sign");
    else VLIBCSzHashRemoveKey(global, "client ldap sasl wrapping");
    std::string workgroup;
    // The first source that applies wins: the given NetBIOS name, then for ADS the name that is
    // read, else the domain text. With "CORP" and the domain "CORP.LOCAL" the workgroup becomes
    // "CORP".
    if (pJoin->szNetBiosDomain[0]) {
        workgroup = pJoin->szNetBiosDomain;
    } else if (blAds) {
        char read[64];
        if (WINIReadADSWorkgroup(read, sizeof read) < 0) return -1;
        workgroup = read;
    } else {
        workgroup = pJoin->szDomain;
    }
    VEMO_LOGF("set hash workgroup to %s", workgroup.c_str());
    set("workgroup", workgroup.c_str());
    // Runs after the domain branches, so a list in the request is stored even when the key was
    // removed above.
    if (pJoin->szDCList[0]) set("password server", pJoin->szDCList);
    else VLIBCSzHashRemoveKey(global, "password server");
    int written = VLIBCFileSetSection(d::kSmbConf, "global", nullptr, global, "\t%s=%s\n");
    if (written < 0) {
        VEMO_LOG_RAW(LOG_ERR, "(%d) VLIBCFileSetSection failed [%X]!!", __LINE__, VLIBCErrorStateCode());
        return -1;
    }
    // Zero means no [global] section was there to replace, which is a failure because none of the
    // changes got stored.
    if (written == 0) {
        VEMO_LOG_RAW(LOG_ERR, "(%d) VLIBCFileSetSection error [no glbal section]!!", __LINE__);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int ErrWINISmbConfModify1(const VEMO_WIN_JOIN *pJoin, int blAds, int blSign)
{
    if (!VEMO_ARG_OK(NULL != pJoin && NULL != pJoin->szDomain, 0)) return -1;
    if (VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 10) != 0) {
        VEMO_LOGF("lock file failed\n");
        return -1;
    }
    // Guarded keeps an exception, such as the bad_alloc from set, from skipping the unlock below.
    int ret = vemo::Guarded(-1, VEMO_HERE, [&] { return Modify(pJoin, blAds, blSign); });
    VLIBCFileUnlock(FILE_LOCK_SMB);
    return ret;
}
