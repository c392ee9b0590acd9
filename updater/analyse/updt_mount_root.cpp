// UPDTMountRoot: mounts the system partition found on disk at /tmpRoot.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_log.h"
#include "updater/analyse/updt_version.h"
#include "vemo_fs_info.h"
#include "vlibc_proc.h"

extern "C" int UPDTMountRoot(const char *szDevice)
{
    if (!szDevice || !*szDevice) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // A directory left by an earlier run is fine, so EEXIST is no failure.
    if (mkdir(UPDT_ROOT_MOUNT, 0755) != 0 && errno != EEXIST) {
        VEMO_LOG("fail to make directory :%s", UPDT_ROOT_MOUNT);
        return -1;
    }
    FS_INFO *info = nullptr;
    // Only the same device counts as mounted; with another device there, mount is still run. The
    // comparison must come before FSInfoFree, which releases the record holding szDevice.
    bool mounted = FSInfoGet(UPDT_ROOT_MOUNT, &info) > 0 && info && strcmp(info->szDevice, szDevice) == 0;
    FSInfoFree(info);
    if (mounted) {
        VEMO_LOG("already mounted. dev=%s, path=%s", szDevice, UPDT_ROOT_MOUNT);
        return 0;
    }
    // The cast matters: a variadic list needs a null of pointer type as its end.
    int status = VLIBCProcExec("/bin/mount", szDevice, UPDT_ROOT_MOUNT, (char *)NULL);
    if (status != 0) VEMO_LOG("mount root partition failed. devPath=%s, path=%s", szDevice, UPDT_ROOT_MOUNT);
    return status;
}
