// WINIGetRealm: the realm of the domain as "net ads info" reports it.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vlibc_file.h"
#include "vlibc_unicode.h"

// Has net ads info write its answer to the adsinfo file and reads the Realm key back from there.
// The controller list is asked first, then the NetBIOS name, then the KDC address, and the first
// answer ends the search.
extern "C" int WINIGetRealm(VEMO_WIN_JOIN *pJoin)
try {
    if (!VEMO_ARG_OK(NULL != pJoin, 0)) return -1;
    namespace d = vemo::domain;
    bool answered = false;
    if (pJoin->szDCList[0]) answered = wins_ads_info_fetch(pJoin->szDCList) == 0;
    std::string netbios(pJoin->szNetBiosDomain, strnlen(pJoin->szNetBiosDomain, sizeof pJoin->szNetBiosDomain));
    if (!answered && !netbios.empty() && d::SafeArgument(netbios)) {
        vemo::RunOptions opt;
        opt.output_file = d::kAdsInfo;
        // The name is tried as a workgroup and, if that fails, as a server name.
        answered = d::Run({d::kNet, "ads", "info", "-w", netbios}, opt) == 0 ||
                   d::Run({d::kNet, "ads", "info", "-S", netbios}, opt) == 0;
    }
    if (!answered && pJoin->szKDCIP[0]) answered = wins_ads_info_fetch(pJoin->szKDCIP) == 0;
    if (!answered) {
        VEMO_LOGF("can't get ads realm");
        d::EnsureError(VLIBERR_STEP_FAILED);
        return -1;
    }
    char realm[1024] = "";
    int got = VLIBCFileGetKeyValue(d::kAdsInfo, "Realm", realm, sizeof realm, 0);
    if (got < 0) {
        VEMO_LOGF("can't open file adsinfo, error is [%d]", got);
        return -1;
    }
    if (got == 0 || !realm[0]) {
        VEMO_LOG("get empty realm");
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    // The realm is later written into lines of smb.ads and krb5.conf, so unsuitable text has to
    // stop here.
    if (!d::SafeConfText(realm)) {
        VEMO_LOG("refused realm from adsinfo");
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    // Case alone is no reason to overwrite: a caller's example.com stays when EXAMPLE.COM is
    // reported.
    if (VLIBCUnicodeUTF8StrCaseCmp(realm, pJoin->szRealm) != 0) {
        d::CopyOut(pJoin->szRealm, 256, realm);
    }
    VEMO_LOG_RAW(LOG_ERR, "write realm = %s", pJoin->szRealm);
    return 0;
}
VEMO_GUARD_END(-1)
