// UPDTCompareVersion: whether a patch may be applied over a system.
#include <stdio.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"

// The tests run in a fixed order and the first that fails sets *pErr, so a major version below 2
// is reported before an old system or an old build.
extern "C" int UPDTCompareVersion(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch, int blSkipMinimum,
                                  int blAllowEqual, int *pErr)
{
    if (!pSys || !pPatch || !pErr) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    if (pSys->major < 2 || pPatch->major < 2) {
        VEMO_LOG("orgMajorVersion=%d, patch version: %d", pSys->major, pPatch->major);
        *pErr = UPDT_ERR_PATCH;
        return -1;
    }
    // The version is major * 100 + minor % 100, so 3.2 gives 302 and is refused, while 4.0 gives
    // 400 and passes.
    if (!blSkipMinimum && pSys->version <= 399) {
        VEMO_LOG("orgVOSVersion=%d", pSys->version);
        UPDTSetExtraMessage(pSys->version <= 200 ? "Please upgrade to VOS 2.2 first."
                                                 : "Please upgrade to VOS 4.0 first.");
        *pErr = UPDT_ERR_OLD_SYSTEM;
        return -1;
    }
    VEMO_LOG("orgBuildNumber = %d, newBuildNumber=%d", pSys->buildnumber, pPatch->buildnumber);
    // CheckPackageSize allows an equal build only for the system on disk; over the running system,
    // build 500 on build 500 is refused.
    bool newer = blAllowEqual ? pPatch->buildnumber >= pSys->buildnumber : pPatch->buildnumber > pSys->buildnumber;
    if (!newer) {
        *pErr = UPDT_ERR_VERSION;
        return -1;
    }
    char line[160];
    snprintf(line, sizeof line, "Upgrade from version %d.%d.%d.%d to version %d.%d.%d.%d", pSys->major, pSys->minor,
             pSys->buildphase, pSys->buildnumber, pPatch->major, pPatch->minor, pPatch->buildphase,
             pPatch->buildnumber);
    // Reached only once every test has passed; a network install can append two lines, one for
    // each system compared.
    UPDTLogAppend(line);
    return 0;
}
