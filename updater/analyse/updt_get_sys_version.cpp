// UPDTGetSysVersion: the version record of the running system ("/") or of
// the system on disk ("/tmpRoot").
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "vlibc_file.h"

namespace {

// root, a slash and the absolute path (128 bytes); false when it does not fit.
bool JoinRoot(char (&out)[128], const char *szRoot, const char *szPath)
{
    // With root "/" this yields three leading slashes, which the system resolves like one.
    int n = snprintf(out, sizeof out, "%s/%s", szRoot, szPath);
    return n > 0 && static_cast<size_t>(n) < sizeof out;
}

}  // namespace

// CheckPackageSize returns the error when this fails for "/", but lets a network install go on
// when it fails for the system on disk.
extern "C" int UPDTGetSysVersion(const char *szRoot, UPDTSysVersion *pVer, int *pErr)
{
    char szInfo[128], szVersion[128];
    // The null tests come first, so JoinRoot never formats a null root.
    if (!szRoot || !pVer || !pErr || !JoinRoot(szInfo, szRoot, "/etc.defaults/vemoinfo.conf") ||
        !JoinRoot(szVersion, szRoot, "/etc.defaults/VERSION")) {
        VEMO_LOG("bad parameters");
        return -1;
    }

    char unique[UPDT_UNIQUE_SIZE] = "", major[5] = "", minor[5] = "", phase[17] = "", build[9] = "";
    // The model comes from vemoinfo.conf and the numbers from VERSION, hence an error code for
    // each file.
    if (VLIBCFileGetKeyValue(szInfo, "unique", unique, sizeof unique, 0) <= 0) {
        VEMO_LOG("fail to read company in %s", szInfo);
        *pErr = UPDT_ERR_READ_MODEL;
        return -1;
    }
    // The table below points into this local record, so a key that cannot be read leaves *pVer
    // untouched.
    UPDTSysVersion rec = {};
    const struct {
        const char *key;
        char *buf;
        size_t cb;
        int32_t *out;
        const char *what;
    } keys[] = {
        {"majorversion", major, sizeof major, &rec.major, "major version"},
        {"minorversion", minor, sizeof minor, &rec.minor, "minor version"},
        {"buildphase", phase, sizeof phase, &rec.buildphase, "buildphase"},
        {"buildnumber", build, sizeof build, &rec.buildnumber, "buildnumber"},
    };
    for (auto &k : keys) {
        uint64_t value = 0;
        // Any key that is missing or has no leading digit ends the read; none has a default.
        if (!vemo::updt::ReadVersionNumber(szVersion, k.key, k.buf, k.cb, UINT32_MAX, &value)) {
            VEMO_LOG("fail to read %s in %s", k.what, szVersion);
            *pErr = UPDT_ERR_READ_VERSION;
            return -1;
        }
        *k.out = static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    memcpy(rec.unique, unique, sizeof rec.unique);
    // Both version readers must use this same formula, since UPDTCompareVersion tests the result
    // against fixed limits such as 399.
    rec.version = rec.major * 100 + rec.minor % 100;
    *pVer = rec;
    // This runs after the copy, so *pVer holds the rejected values when -1 is returned.
    if (pVer->buildnumber == 0 || pVer->version <= 99) {
        VEMO_LOG("bad buildnumber or version of system in [%s]: %s, %s, %s", szVersion, build, major, minor);
        *pErr = UPDT_ERR_READ_VERSION;
        return -1;
    }
    return 0;
}
