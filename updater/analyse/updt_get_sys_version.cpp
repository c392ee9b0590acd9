// UPDTGetSysVersion: the version record of the running system ("/") or of
// the system on disk ("/tmpRoot").
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "vlibc_file.h"

namespace {

// root, a slash and the absolute path (128 bytes); false when it does not fit.
bool JoinRoot(char (&out)[128], const char *szRoot, const char *szPath)
{
    int n = snprintf(out, sizeof out, "%s/%s", szRoot, szPath);
    return n > 0 && static_cast<size_t>(n) < sizeof out;
}

bool ReadKey(const char *file, const char *key, char *buf, size_t cb)
{
    return VLIBCFileGetKeyValue(file, key, buf, cb, 0) > 0;
}

}  // namespace

extern "C" int UPDTGetSysVersion(const char *szRoot, UPDTSysVersion *pVer, int *pErr)
{
    char szInfo[128], szVersion[128];
    if (!szRoot || !pVer || !pErr || !JoinRoot(szInfo, szRoot, "/etc.defaults/vemoinfo.conf") ||
        !JoinRoot(szVersion, szRoot, "/etc.defaults/VERSION")) {
        VEMO_LOG("bad parameters");
        return -1;
    }

    char unique[UPDT_UNIQUE_SIZE] = "", major[5] = "", minor[5] = "", phase[17] = "",
         build[9] = "";
    if (!ReadKey(szInfo, "unique", unique, sizeof unique)) {
        VEMO_LOG("fail to read company in %s", szInfo);
        *pErr = UPDT_ERR_READ_MODEL;
        return -1;
    }
    const struct {
        const char *key;
        char *buf;
        size_t cb;
        const char *what;
    } keys[] = {
        {"majorversion", major, sizeof major, "major version"},
        {"minorversion", minor, sizeof minor, "minor version"},
        {"buildphase", phase, sizeof phase, "buildphase"},
        {"buildnumber", build, sizeof build, "buildnumber"},
    };
    for (auto &k : keys) {
        if (!ReadKey(szVersion, k.key, k.buf, k.cb)) {
            VEMO_LOG("fail to read %s in %s", k.what, szVersion);
            *pErr = UPDT_ERR_READ_VERSION;
            return -1;
        }
    }

    memcpy(pVer->unique, unique, sizeof pVer->unique);
    pVer->major = static_cast<int32_t>(strtol(major, nullptr, 10));
    pVer->minor = static_cast<int32_t>(strtol(minor, nullptr, 10));
    pVer->version = pVer->major * 100 + pVer->minor % 100;
    pVer->buildnumber = static_cast<int32_t>(strtol(build, nullptr, 10));
    pVer->buildphase = static_cast<int32_t>(strtol(phase, nullptr, 10));
    if (pVer->buildnumber == 0 || pVer->version <= 99) {
        VEMO_LOG("bad buildnumber or version of system in [%s]: %s, %s, %s", szVersion, build,
                 major, minor);
        *pErr = UPDT_ERR_READ_VERSION;
        return -1;
    }
    return 0;
}
