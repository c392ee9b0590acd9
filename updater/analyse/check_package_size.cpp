// CheckPackageSize: the analyse step of a plain update. It reads the patch
// in gszPatchDir and decides whether it may be applied: room on the system
// partition, version order, model, room for the packages on an internal
// volume and, during a network install, the system found on disk.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "private/vemo_log.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "vemo_disk.h"
#include "vemo_fs_info.h"
#include "vemo_volume.h"
#include "vlibc_szlist.h"

namespace {

// Room for the packages: the first internal volume with more than `needKB`
// available kilobytes. 0 or UPDT_ERR_SPACE.
int CheckVolumeRoom(int64_t needKB)
{
    SzList *list = VLIBCSzListAlloc(1024);
    if (!list) return UPDT_ERR_SPACE;
    FS_PATH_FILTER filter = {"/volume", FS_PATH_FILTER_RW};
    if (fs_path_enum(&filter, &list) != 0) {
        VEMO_LOG("Failed to enumerate file system path, errno=%d \n", VLIBCErrorStateCode());
        VLIBCSzListFree(list);
        return UPDT_ERR_SPACE;
    }
    int mounts = list->nItem, external = 0;
    bool roomy = false;
    for (int i = 0; i < mounts && !roomy; i++) {
        const char *path = VLIBCSzListGet(list, i);
        VOLUME_NUM num = {0, 0};
        if (!path || volume_path_num_parse(path, &num) != 1 || num.volType != VOLUME_TYPE_INTERNAL) {
            external++;
            continue;
        }
        int64_t availKB = static_cast<int64_t>(fs_get_fs_avail_size(path) >> 10);
        roomy = availKB > needKB;
    }
    VLIBCSzListFree(list);

    // Only external volumes, or none: nothing to check.
    if (external == mounts) return UPDT_OK;
    VEMO_LOG("[%s] Find [%d] internal volume, external volume count= [%d]", "CheckPackageSize", mounts, external);
    if (!roomy) {
        char advice[160];
        snprintf(advice, sizeof advice,
                 "Insufficient capacity for update. Please make sure the volume has at least "
                 "%.2f MB available.",
                 static_cast<double>((needKB >> 10) + 1));
        UPDTSetExtraMessage(advice);
        VEMO_LOG("%s, err=%d", "CheckPackageSize", -1);
        return UPDT_ERR_SPACE;
    }
    VEMO_LOG("%s, err=%d", "CheckPackageSize", 0);
    return UPDT_OK;
}

// The checks before the system on disk is looked at.
int CheckRunningSystem(int blNetInstall, UPDTPatchVersion *pPatch)
{
    memset(pPatch, 0, sizeof *pPatch);
    int err = UPDT_OK;
    if (UPDTGetPatchVersion(gszPatchDir, pPatch, &err) != 0) return err;

    if (!UPDTCheckSysPartitionSize(pPatch->extractsize)) {
        UPDTSetExtraMessage(
            "System volume is insufficient to extract upgrade patch, please backup all files and "
            "restore to factory default.");
        return UPDT_ERR_SPACE;
    }

    UPDTSysVersion sys;
    memset(&sys, 0, sizeof sys);
    if (UPDTGetSysVersion("/", &sys, &err) != 0) return err;
    if (UPDTCompareVersion(&sys, pPatch, blNetInstall, 0, &err) != 0) return err;

    if (strncasecmp(sys.unique, pPatch->unique, UPDT_UNIQUE_SIZE - 1) != 0) {
        VEMO_LOG("Org Unique = [%s], New Unique=[%s]", sys.unique, pPatch->unique);
        return UPDT_ERR_COMPANY;
    }
    // Twice the packages' size; a size from VERSION too large to double
    // needs more than any volume has.
    int64_t needKB;
    if (__builtin_mul_overflow(pPatch->packageextractsize, int64_t{2}, &needKB))
        needKB = pPatch->packageextractsize > 0 ? INT64_MAX : INT64_MIN;
    return CheckVolumeRoom(needKB);
}

// The system on disk of a network install, mounted at /tmpRoot.
int CheckDiskSystem(int blNetInstall, const UPDTPatchVersion *pPatch)
{
    char dev[32] = "";
    if (disk_sys_device_path_get(dev, sizeof dev) != 0 || UPDTMountRoot(dev) != 0) {
        VEMO_LOG("fail to mount root partition at %s", UPDT_ROOT_MOUNT);
        return UPDT_ERR_MOUNT_ROOT;
    }
    UPDTSysVersion disk;
    memset(&disk, 0, sizeof disk);
    int err = UPDT_OK;
    // A disk without a readable system passes.
    if (UPDTGetSysVersion(UPDT_ROOT_MOUNT, &disk, &err) != 0) return UPDT_OK;
    if (UPDTCompareVersion(&disk, pPatch, blNetInstall, 1, &err) != 0) return err;
    return UPDT_OK;
}

}  // namespace

extern "C" int CheckPackageSize(int blNetInstall, UPDTPatchVersion *pPatch)
{
    if (!pPatch) {
        VEMO_LOG("bad parameters");
        return UPDT_ERR_READ_PATCH_VERSION;
    }
    int code = CheckRunningSystem(blNetInstall, pPatch);
    if (code == UPDT_OK && blNetInstall) code = CheckDiskSystem(blNetInstall, pPatch);
    if (blNetInstall) UPDTUmountRoot();
    return code;
}
