// The updater program: prints its usage (-h), checks a patch against the
// system on disk during a network install (-d), runs the configuration
// migration of one boot event (-c with -p), or applies the patch of the
// directory it was started from (the plain update).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/mtd_driver_buffer.h"
#include "private/vemo_log.h"
#include "updater/config_update.h"
#include "updater/updt_globals.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"
#include "updater/updt_version.h"
#include "updater/vemo_boot.h"
#include "vemo_disk.h"
#include "vemo_system.h"
#include "vlibc_proc.h"

namespace {

const char kOptions[] = "hgxv:r:c:p:d:";

const char kBanner[] = "VOS updater: applies a system patch and migrates the configuration.";
const char *const kUsage[] = {
    "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version "
    "file]] [-d vol]",
    " -g: for group update",
    " -c: Do configuration upgrade",
    " -p: version file path for '-c' option ",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to VemoUpgrade.tar, default to mv hda1.tgz to VemoUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
};

const char kRebootAdvice[] = "Please reboot the system and upgrade immediately.";
// The flash backup folder inside the patch directory.
const char kBackupDir[] = "b@ckup";

// What the command line and the start of the run decided.
struct Run {
    int blUsbBoot = 0;
    int blGroup = 0;
    int blBootOnly = 0;
    int blForceDecompress = 0;
    int blNetInstall = 0;
    bool blCheckDisk = false;
    bool blConfigUpdate = false;
    char szVersionFile[128] = "";
    char szEvent[64] = "";
};

// The state of a plain update that its tail needs.
struct Plain {
    UPDTProgressStage stage = UPDT_STAGE_ANALYSE;
    int code = UPDT_OK;
    int startDir = -1;
    void *pFis = nullptr;
    int nFis = 0;
    UPDTPatchVersion patch = {};
};

// Copies an option argument into its buffer. An argument that does not fit
// is refused: a cut path would name another directory or file.
bool TakeOptArg(int opt, const char *arg, char *buf, size_t cb)
{
    size_t len = strlen(arg);
    if (len >= cb) {
        VEMO_LOG("updater: the argument of option [%c] is too long (%zu characters, at most %zu)",
                 opt, len, cb - 1);
        return false;
    }
    memcpy(buf, arg, len + 1);
    return true;
}

// Reads the options. 1 to go on, 0 when -h answered, -1 for a bad option.
int ParseOptions(int argc, char **argv, Run &run)
{
    int opt;
    while ((opt = getopt(argc, argv, kOptions)) != -1) {
        switch (opt) {
        case 'h':
            puts(kBanner);
            for (const char *line : kUsage) puts(line);
            return 0;
        case 'g':
            run.blGroup = 1;
            break;
        case 'x':
            run.blForceDecompress = 1;
            break;
        case 'v':
            if (!TakeOptArg(opt, optarg, gszVolume, sizeof gszVolume)) return -1;
            break;
        case 'r':
            if (!TakeOptArg(opt, optarg, gszVolume, sizeof gszVolume)) return -1;
            run.blBootOnly = 1;
            break;
        case 'c':
            if (!TakeOptArg(opt, optarg, run.szEvent, sizeof run.szEvent)) return -1;
            run.blConfigUpdate = true;
            break;
        case 'p':
            if (!TakeOptArg(opt, optarg, run.szVersionFile, sizeof run.szVersionFile)) return -1;
            break;
        case 'd':
            if (!TakeOptArg(opt, optarg, gszVolume, sizeof gszVolume)) return -1;
            run.blCheckDisk = true;
            break;
        default:
            VEMO_LOG("updater: invalid option [%c]", optopt);
            return -1;
        }
    }
    return 1;
}

// -d: the patch in gszVolume against the system on disk. 0, -1 or a code.
int CheckDiskMode(const Run &run)
{
    if (!run.blNetInstall) {
        VEMO_LOG("Bad parameters: is network install: %d", run.blNetInstall);
        return -1;
    }
    char dev[32] = "";
    if (disk_sys_device_path_get(dev, sizeof dev) != 0 || UPDTMountRoot(dev) != 0) {
        VEMO_LOG("fail to mount root partition at %s", UPDT_ROOT_MOUNT);
        UPDTUmountRoot();
        return UPDT_ERR_MOUNT_ROOT;
    }
    int result = UPDT_OK, err = UPDT_OK;
    UPDTSysVersion sys = {};
    UPDTPatchVersion patch = {};
    // A disk without a readable system passes.
    if (UPDTGetSysVersion(UPDT_ROOT_MOUNT, &sys, &err) == 0) {
        if (UPDTGetPatchVersion(gszVolume, &patch, &err) != 0 ||
            UPDTCompareVersion(&sys, &patch, 1, 1, &err) != 0)
            result = err;
    }
    UPDTUmountRoot();
    return result;
}

// -c: the migration steps of one boot event. 0 or -1.
int ConfigUpdateMode(const Run &run)
{
    ConfigUpdateOrgInfo info = {};
    if (ConfigUpdateGetOrgInfo(run.szVersionFile, run.szEvent, &info) != 0) return -1;
    ConfigUpdateEvent event = static_cast<ConfigUpdateEvent>(info.event);
    unsigned int build = static_cast<unsigned int>(info.build);
    // Both tables run, also when the first one reports a failure.
    int buildResult = ConfigUpdateRunSteps(build, event, gConfigUpdateBuildSteps);
    int eventResult = ConfigUpdateRunSteps(build, event, gConfigUpdateEventSteps);
    return buildResult < 0 || eventResult < 0 ? -1 : 0;
}

// Changes into the patch directory: the directory of the program's own path,
// else <volume>/upd@te; gszPatchDir becomes the absolute path.
bool EnterPatchDir(const char *argv0)
{
    const char *slash = argv0 ? strrchr(argv0, '/') : nullptr;
    if (!slash) {
        snprintf(gszPatchDir, sizeof gszPatchDir, "%s/upd@te", gszVolume);
    } else if (slash == argv0) {
        snprintf(gszPatchDir, sizeof gszPatchDir, "/");
    } else {
        size_t len = static_cast<size_t>(slash - argv0);
        if (len >= sizeof gszPatchDir) {
            VEMO_LOG("fail to chdir, errno = %d, %s", ENAMETOOLONG, strerror(ENAMETOOLONG));
            return false;
        }
        memcpy(gszPatchDir, argv0, len);
        gszPatchDir[len] = '\0';
    }
    if (chdir(gszPatchDir) != 0) {
        int e = errno;
        VEMO_LOG("fail to chdir, errno = %d, %s", e, strerror(e));
        return false;
    }
    if (!getcwd(gszPatchDir, sizeof gszPatchDir)) {
        int e = errno;
        gszPatchDir[0] = '\0';
        VEMO_LOG("fail to get the patch directory, errno = %d, %s", e, strerror(e));
        return false;
    }
    return true;
}

// Reserves (1) or releases (0) the MTD driver buffer. False when that
// failed for another reason than a kernel without the call.
bool MtdDriverBuffer(int reserve)
{
    if (VEMOMtdDriverBuffer(reserve) == 0) return true;
    int e = errno;
    VEMO_LOG("fail to malloc mtd driver buffer, error = %d, %s", e, strerror(e));
    return e == ENOSYS;
}

// The configuration migration of the plain update: the build table with the
// event "all"; its failures are only logged.
void MigrateConfiguration()
{
    ConfigUpdateOrgInfo info = {};
    if (ConfigUpdateGetOrgInfo(CONFIG_UPDATE_SYSTEM_VERSION_FILE, "all", &info) != 0 ||
        ConfigUpdateRunSteps(static_cast<unsigned int>(info.build), CONFIG_UPDATE_ALL,
                             gConfigUpdateBuildSteps) < 0)
        VEMO_LOG("faile to do config update");
}

// Plain update from entering the patch directory to the congratulation.
// Returns true when the road goes on at the rollback check, false when it
// goes straight to the tail; p.code holds the result.
bool InstallAndConfigure(const Run &run, const char *argv0, Plain &p)
{
    if (!EnterPatchDir(argv0)) {
        p.code = UPDT_ERR_ENTER_PATCH_DIR;
        return false;
    }
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 10);

    if (!run.blBootOnly && !run.blGroup) {
        p.code = CheckPackageSize(run.blNetInstall, &p.patch);
        if (p.code != UPDT_OK) {
            int e = errno;
            VEMO_LOG("fail to analyze, error = %d, %s", p.code, strerror(e));
            return false;
        }
    }
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 100);

    if (!MtdDriverBuffer(1)) {
        p.code = UPDT_ERR_MTD_BUFFER;
        UPDTSetExtraMessage(kRebootAdvice);
        return false;
    }

    p.stage = UPDT_STAGE_PATCH;
    UPDTSetProgress(p.stage, 0);
    if (VEMORedBootUpdCheckAndApply() < 0) {
        VEMO_LOG("fail to check if the uboot update is needed");
        p.code = UPDT_ERR_PATCH_PLAN;
        return false;
    }

    UPDTRunFlags flags = {run.blGroup, run.blBootOnly, run.blForceDecompress, run.blNetInstall,
                          &p.patch};
    int blRollbackCheck = 0;
    p.code = run.blUsbBoot ? UPDTStageUsbBootImages(&flags, &blRollbackCheck)
                           : UPDTStageFlashImages(&flags, &p.pFis, &p.nFis, &blRollbackCheck);
    if (p.code != UPDT_OK) return blRollbackCheck != 0;

    p.stage = UPDT_STAGE_CONFIG;
    UPDTSetProgress(p.stage, 0);
    if (!run.blBootOnly && !run.blGroup) {
        p.code = UPDTStageNextBoot(&flags);
        // On a USB-boot model the boot partition is still held: a failed
        // staging puts the old images back before it is released.
        if (run.blUsbBoot) UPDTStageUsbBootRelease(&flags, p.code != UPDT_OK);
        if (p.code != UPDT_OK) return true;
        UPDTStageSystemMigrationCopy();
    } else if (run.blUsbBoot) {
        UPDTStageUsbBootRelease(&flags, 0);
    }

    if (!run.blNetInstall && !run.blGroup) MigrateConfiguration();

    UPDTSetProgress(UPDT_STAGE_CONFIG, 100);
    p.stage = UPDT_STAGE_READY;
    UPDTSetProgress(p.stage, 0);

    const char done[] = "Congratulation!! The update has been completed!!";
    VEMO_LOG("%s", done);
    UPDTLogAppend(done);
    return true;
}

// Rollback check and removal of the flash backup folder.
void RollbackCheck(const Run &run, Plain &p)
{
    if (p.code != UPDT_OK && !run.blGroup && p.pFis) {
        if (UPDTStageRollBack(p.pFis, p.nFis) != 0) VEMO_LOG("UPDTRollBack() fail");
    }
    char backup[UPDT_PATCH_DIR_SIZE + sizeof kBackupDir + 1];
    snprintf(backup, sizeof backup, "%s/%s", gszPatchDir, kBackupDir);
    int status = VLIBCProcExec("/bin/rm", "-rf", backup, (char *)NULL);
    if (status != 0) VEMO_LOG("fail to remove %s [%d]", backup, status);
}

// The plain update with its one tail. Returns the exit code.
int PlainUpdate(const Run &run, const char *argv0)
{
    Plain p;
    VEMO_LOG("This is X86 platform");
    if (run.blUsbBoot) {
        UPDTTakePatchInfoTable(gVemoBootUsbTable, VEMO_BOOT_USB_ROWS);
        VEMO_LOG("The VemoBoot partitions exist.");
    } else {
        snprintf(gszDevMtdPartition, sizeof gszDevMtdPartition, "%s", "/dev/mtd5");
        VEMO_LOG("This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    }

    p.startDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p.startDir < 0) {
        int e = errno;
        VEMO_LOG("fail to open current directory. errno=%d, %s", e, strerror(e));
        p.code = UPDT_ERR_OPEN_START_DIR;
    } else {
        if (InstallAndConfigure(run, argv0, p)) RollbackCheck(run, p);

        // The tail keeps the first failure: a later one only adds its advice.
        if (!MtdDriverBuffer(0)) {
            if (p.code == UPDT_OK) p.code = UPDT_ERR_MTD_BUFFER;
            UPDTSetExtraMessage(kRebootAdvice);
        }
        free(p.pFis);
        p.pFis = nullptr;
        if (fchdir(p.startDir) != 0) {
            int e = errno;
            VEMO_LOG("fail to return to the start directory, errno = %d, %s", e, strerror(e));
            if (p.code == UPDT_OK) p.code = UPDT_ERR_RETURN_START_DIR;
        }
        close(p.startDir);
    }

    if (p.code != UPDT_OK) {
        char line[64];
        snprintf(line, sizeof line, "Failed to accomplish the update! (errno = %d)", p.code);
        VEMO_LOG("%s", line);
        UPDTLogAppend(line);
    }
    UPDTSetProgress(p.stage, -p.code);
    return p.code;
}

}  // namespace

int main(int argc, char **argv)
{
    Run run;
    run.blUsbBoot = manutil_is_usb_boot();

    VEMO_LOG("Start of the updater...");
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 0);
    UPDTLogRotate();
    UPDTLogAppend("Start of the update...");

    snprintf(gszVolume, sizeof gszVolume, "%s", "/volume1");
    int parsed = ParseOptions(argc, argv, run);
    if (parsed <= 0) return parsed;
    run.blNetInstall = access("/initrd", F_OK) != 0 ? 1 : 0;

    if (run.blCheckDisk) return CheckDiskMode(run);
    if (run.blConfigUpdate) return ConfigUpdateMode(run);
    return PlainUpdate(run, argc > 0 ? argv[0] : nullptr);
}
