// UPDTGetPatchVersion: the version record of a patch from its VERSION file.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_log.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "vlibc_file.h"

// *pErr separates a missing model from an unreadable version. The keys are all read into locals
// first, so a key that fails leaves *pVer as the caller set it.
extern "C" int UPDTGetPatchVersion(const char *szDir, UPDTPatchVersion *pVer, int *pErr)
{
    char szFile[512];
    if (!szDir || !pVer || !pErr) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    int n = snprintf(szFile, sizeof szFile, "%s/VERSION", szDir);
    // snprintf returns the length it wanted to write, so 512 or more means the path was cut.
    if (n < 0 || static_cast<size_t>(n) >= sizeof szFile) {
        VEMO_LOG("bad parameters");
        return -1;
    }

    // A regular file the owner may read, and not empty.
    struct stat st;
    // The mask keeps the file type and the owner's read bit: mode 0100644 is 0x81A4 and gives
    // 0x8100, a directory 040755 gives 0x4100 and fails. stat follows links, so a link to a
    // regular file passes.
    if (stat(szFile, &st) != 0 || st.st_size == 0 || (st.st_mode & 0xF100) != 0x8100) {
        VEMO_LOG("the file [%s]", szFile);
        *pErr = UPDT_ERR_READ_PATCH_VERSION;
        return -1;
    }

    char unique[UPDT_UNIQUE_SIZE] = "";
    if (VLIBCFileGetKeyValue(szFile, "unique", unique, sizeof unique, 0) <= 0) {
        *pErr = UPDT_ERR_READ_PATCH_MODEL;
        return -1;
    }
    // The texts outlive the parsing because the last check logs them as they were read.
    char major[5] = "", minor[5] = "", phase[17] = "", build[9] = "", extract[128] = "", package[128] = "",
         indexdb[128] = "";
    // The version numbers are 32-bit, the sizes (kilobytes) 64-bit.
    uint64_t vMajor = 0, vMinor = 0, vPhase = 0, vBuild = 0, vExtract = 0, vPackage = 0, vIndexdb = 0;
    // The row order decides which failure is logged when several keys are bad. Each row carries
    // its own limit, so one loop serves both number widths.
    const struct {
        const char *key;
        char *buf;
        size_t cb;
        uint64_t max;
        uint64_t *out;
        const char *failure;
    } keys[] = {
        {"majorversion", major, sizeof major, UINT32_MAX, &vMajor, "Fail to read new major version"},
        {"minorversion", minor, sizeof minor, UINT32_MAX, &vMinor, "Fail to read new minor version"},
        {"buildphase", phase, sizeof phase, UINT32_MAX, &vPhase, "Fail to read new build phase"},
        {"buildnumber", build, sizeof build, UINT32_MAX, &vBuild, "Fail to read new build number"},
        {"extractsize", extract, sizeof extract, INT64_MAX, &vExtract, "Fail to get patch size"},
        {"packageextractsize", package, sizeof package, INT64_MAX, &vPackage, "Fail to get package size"},
        {"indexdbextractsize", indexdb, sizeof indexdb, INT64_MAX, &vIndexdb, "Fail to get indexdb size"},
    };
    for (auto &k : keys) {
        if (!vemo::updt::ReadVersionNumber(szFile, k.key, k.buf, k.cb, k.max, k.out)) {
            VEMO_LOG("%s", k.failure);
            *pErr = UPDT_ERR_READ_PATCH_VERSION;
            return -1;
        }
    }

    memcpy(pVer->unique, unique, sizeof pVer->unique);
    // Values above INT32_MAX wrap to negative: 3000000000 becomes -1294967296.
    auto to32 = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    pVer->major = to32(vMajor);
    pVer->minor = to32(vMinor);
    pVer->buildphase = to32(vPhase);
    pVer->buildnumber = to32(vBuild);
    // Only the last two digits of the minor version count, so 7.1 gives 701 and 7.102 gives 702.
    pVer->version = pVer->major * 100 + pVer->minor % 100;
    // The INT64_MAX limit in the table keeps these casts from turning a size negative.
    pVer->extractsize = static_cast<int64_t>(vExtract);
    pVer->packageextractsize = static_cast<int64_t>(vPackage);
    pVer->indexdbextractsize = static_cast<int64_t>(vIndexdb);
    // Major version 0 gives at most 99, so this refuses it along with build 0. The record is
    // already filled here, so callers must go by the return value.
    if (pVer->buildnumber == 0 || pVer->version <= 99) {
        VEMO_LOG("bad buildnumber or version of patch in [%s]: %s, %s, %s", szFile, build, major, minor);
        *pErr = UPDT_ERR_READ_PATCH_VERSION;
        return -1;
    }
    return 0;
}
