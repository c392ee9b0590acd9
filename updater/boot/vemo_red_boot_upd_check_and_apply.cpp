// VEMORedBootUpdCheckAndApply: runs the patch's boot-loader script when the
// patch carries one. Only a failure to run it counts; what the script
// decides and its exit status are its own.
#include <stdio.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "updater/updt_globals.h"
#include "updater/updt_stages.h"

namespace {

const char kScript[] = "uboot_do_upd.sh";

}  // namespace

extern "C" int VEMORedBootUpdCheckAndApply(void)
{
    // The script runs in the patch directory, where it finds the files it
    // names; it is named by its absolute path.
    char script[UPDT_PATCH_DIR_SIZE + sizeof kScript + 1];
    snprintf(script, sizeof script, "%s/%s", gszPatchDir, kScript);
    if (access(script, F_OK) != 0) {
        VEMO_LOGF("Skip bootloader update, no %s exists", kScript);
        return 0;
    }
    vemo::RunOptions opt;
    opt.cwd = gszPatchDir;
    if (vemo::RunCommand({"/bin/sh", script}, opt) < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d):Execute %s Error", __func__, __LINE__, kScript);
        return -1;
    }
    return 0;
}
