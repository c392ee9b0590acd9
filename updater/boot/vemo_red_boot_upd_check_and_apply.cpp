// VEMORedBootUpdCheckAndApply: runs the patch's boot-loader script when the
// patch carries one. Only a failure to run it counts; what the script
// decides and its exit status are its own.
#include <stdio.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/updt_globals.h"
#include "updater/updt_stages.h"
#include "vlibc_proc.h"

namespace {

const char kScript[] = "uboot_do_upd.sh";

}  // namespace

extern "C" int VEMORedBootUpdCheckAndApply(void)
{
    // Children start in "/": the script is named by its absolute path.
    char script[UPDT_PATCH_DIR_SIZE + sizeof kScript + 1];
    snprintf(script, sizeof script, "%s/%s", gszPatchDir, kScript);
    if (access(script, F_OK) != 0) {
        VEMO_LOGF("Skip bootloader update, no %s exists", kScript);
        return 0;
    }
    if (VLIBCProcExec("/bin/sh", script, (char *)NULL) < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d):Execute %s Error", __func__, __LINE__, kScript);
        return -1;
    }
    return 0;
}
