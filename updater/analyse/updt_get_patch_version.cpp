// UPDTGetPatchVersion: the version record of a patch from its VERSION file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "vlibc_file.h"

namespace {

bool ReadKey(const char *file, const char *key, char *buf, size_t cb)
{
    return VLIBCFileGetKeyValue(file, key, buf, cb, 0) > 0;
}

}  // namespace

extern "C" int UPDTGetPatchVersion(const char *szDir, UPDTPatchVersion *pVer, int *pErr)
{
    char szFile[512];
    if (!szDir || !pVer || !pErr) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    int n = snprintf(szFile, sizeof szFile, "%s/VERSION", szDir);
    if (n < 0 || static_cast<size_t>(n) >= sizeof szFile) {
        VEMO_LOG("bad parameters");
        return -1;
    }

    // A regular file the owner may read, and not empty.
    struct stat st;
    if (stat(szFile, &st) != 0 || st.st_size == 0 || (st.st_mode & 0xF100) != 0x8100) {
        VEMO_LOG("the file [%s]", szFile);
        *pErr = UPDT_ERR_READ_PATCH_VERSION;
        return -1;
    }

    char unique[UPDT_UNIQUE_SIZE] = "";
    if (!ReadKey(szFile, "unique", unique, sizeof unique)) {
        *pErr = UPDT_ERR_READ_PATCH_MODEL;
        return -1;
    }
    char major[5] = "", minor[5] = "", phase[17] = "", build[9] = "", extract[128] = "",
         package[128] = "", indexdb[128] = "";
    const struct {
        const char *key;
        char *buf;
        size_t cb;
        const char *failure;
    } keys[] = {
        {"majorversion", major, sizeof major, "Fail to read new major version"},
        {"minorversion", minor, sizeof minor, "Fail to read new minor version"},
        {"buildphase", phase, sizeof phase, "Fail to read new build phase"},
        {"buildnumber", build, sizeof build, "Fail to read new build number"},
        {"extractsize", extract, sizeof extract, "Fail to get patch size"},
        {"packageextractsize", package, sizeof package, "Fail to get package size"},
        {"indexdbextractsize", indexdb, sizeof indexdb, "Fail to get indexdb size"},
    };
    for (auto &k : keys) {
        if (!ReadKey(szFile, k.key, k.buf, k.cb)) {
            VEMO_LOG("%s", k.failure);
            *pErr = UPDT_ERR_READ_PATCH_VERSION;
            return -1;
        }
    }

    memcpy(pVer->unique, unique, sizeof pVer->unique);
    pVer->major = static_cast<int32_t>(strtol(major, nullptr, 10));
    pVer->minor = static_cast<int32_t>(strtol(minor, nullptr, 10));
    pVer->buildphase = static_cast<int32_t>(strtol(phase, nullptr, 10));
    pVer->buildnumber = static_cast<int32_t>(strtol(build, nullptr, 10));
    pVer->version = pVer->major * 100 + pVer->minor % 100;
    pVer->extractsize = strtoll(extract, nullptr, 10);
    pVer->packageextractsize = strtoll(package, nullptr, 10);
    pVer->indexdbextractsize = strtoll(indexdb, nullptr, 10);
    if (pVer->buildnumber == 0 || pVer->version <= 99) {
        VEMO_LOG("bad buildnumber or version of patch in [%s]: %s, %s, %s", szFile, build, major,
                 minor);
        *pErr = UPDT_ERR_READ_PATCH_VERSION;
        return -1;
    }
    return 0;
}
