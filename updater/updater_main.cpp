// The updater program: prints its usage (-h), checks a patch against the
// system on disk during a network install (-d), runs the configuration
// migration of one boot event (-c with -p), or applies the patch of the
// directory it was started from (the plain update).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mtd_driver_buffer.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update.h"
#include "updater/boot/flash/updt_flash.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run_lock.h"
#include "updater/updt_stages.h"
#include "updater/analyse/updt_version.h"
#include "updater/boot/usb/vemo_boot.h"
#include "vemo_disk.h"
#include "vemo_system_boot.h"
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
// The folder of the flash partitions' dumps inside the patch directory.
const char kFlashDumpDir[] = UPDT_FLASH_BACKUP_DIR;

// Copies an option argument into its buffer. An argument that does not fit
// is refused: a cut path would name another directory or file.
bool TakeOptArg(int opt, const char *arg, char *buf, size_t cb)
{
    size_t len = strlen(arg);
    if (len >= cb) {
        VEMO_LOG("updater: the argument of option [%c] is too long (%zu characters, at most %zu)", opt, len, cb - 1);
        return false;
    }
    memcpy(buf, arg, len + 1);
    return true;
}

// Reads the options. 1 to go on, 0 when -h answered, -1 for a bad option.
int ParseOptions(int argc, char **argv, UpdtOptions &opt)
{
    int c;
    while ((c = getopt(argc, argv, kOptions)) != -1) {
        switch (c) {
        case 'h':
            puts(kBanner);
            for (const char *line : kUsage) puts(line);
            return 0;
        case 'g':
            opt.blGroup = true;
            break;
        case 'x':
            opt.blForceDecompress = true;
            break;
        case 'v':
            if (!TakeOptArg(c, optarg, gszVolume, sizeof gszVolume)) return -1;
            opt.blVolumeGiven = true;
            break;
        case 'r':
            if (!TakeOptArg(c, optarg, gszVolume, sizeof gszVolume)) return -1;
            opt.blVolumeGiven = true;
            opt.blBootOnly = true;
            break;
        case 'c':
            if (!TakeOptArg(c, optarg, opt.szEvent, sizeof opt.szEvent)) return -1;
            opt.blConfigUpdate = true;
            break;
        case 'p':
            if (!TakeOptArg(c, optarg, opt.szVersionFile, sizeof opt.szVersionFile)) return -1;
            break;
        case 'd':
            if (!TakeOptArg(c, optarg, gszVolume, sizeof gszVolume)) return -1;
            opt.blCheckDisk = true;
            break;
        default:
            VEMO_LOG("updater: invalid option [%c]", optopt);
            return -1;
        }
    }
    return 1;
}

// -d: the patch in gszVolume against the system on disk. 0, -1 or a code.
int CheckDiskMode(const UpdtOptions &opt)
{
    if (!opt.blNetInstall) {
        VEMO_LOG("Bad parameters: is network install: %d", opt.blNetInstall);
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
        if (UPDTGetPatchVersion(gszVolume, &patch, &err) != 0 || UPDTCompareVersion(&sys, &patch, 1, 1, &err) != 0)
            result = err;
    }
    UPDTUmountRoot();
    return result;
}

// -c: the migration steps of one boot event. 0 or -1.
int ConfigUpdateMode(const UpdtOptions &opt)
{
    ConfigUpdateOrgInfo info = {};
    if (ConfigUpdateGetOrgInfo(opt.szVersionFile, opt.szEvent, &info) != 0) return -1;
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
        ConfigUpdateRunSteps(static_cast<unsigned int>(info.build), CONFIG_UPDATE_ALL, gConfigUpdateBuildSteps) < 0)
        VEMO_LOG("faile to do config update");
}

// Whether the run stages a set for the next boot.
bool StagesNextBoot(const UpdtOptions &opt) { return !opt.blBootOnly && !opt.blGroup; }

// The flash's road: plan, staging, writes. The set the new images boot
// into is staged whole and synced before the first erase: the old ramdisk
// leaves a set of another build where it is and the new one installs it,
// so a power cut from there on boots the old build or the new one, except
// within the erase and write of a partition. A failure before a partition
// is written takes the set back; one after the first write is the rollback
// check's.
int FlashImages(UpdtRun &run)
{
    int code = UPDTPlanFlashImages(run);
    if (code != UPDT_OK) return code;
    if (StagesNextBoot(run.opt)) {
        code = UPDTStageNextBoot(run, true);
        if (code != UPDT_OK) {
            // The flash is as it was: there is nothing to roll back, and the
            // run ends in the staging's stage, as on every model.
            run.failed = UpdtFailedStep::kFlashStaging;
            run.stage = UPDT_STAGE_CONFIG;
            return code;
        }
    }
    code = UPDTStageFlashImages(run);
    if (code != UPDT_OK && run.failed == UpdtFailedStep::kBootImages) UPDTUnstageNextBoot(run);
    return code;
}

// The boot images of the model: the USB boot device or the flash.
int BootImages(UpdtRun &run) { return run.opt.blUsbBoot ? UPDTStageUsbBootImages(run) : FlashImages(run); }

// Plain update from entering the patch directory to the congratulation.
// run.code holds the result; run.failed the step that failed, if any.
void InstallAndConfigure(UpdtRun &run, const char *argv0)
{
    const UpdtOptions &opt = run.opt;
    if (!EnterPatchDir(argv0)) {
        run.code = UPDT_ERR_ENTER_PATCH_DIR;
        return;
    }
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 10);

    // The backups and the staged files go to the volume named: a path that
    // is no mounted data volume would put them on the root file system.
    if (opt.blVolumeGiven && !UPDTIsDataVolume(gszVolume)) {
        VEMO_LOG("[%s] is not a mounted data volume", gszVolume);
        run.code = UPDT_ERR_SPACE;
        return;
    }

    if (!opt.blBootOnly && !opt.blGroup) {
        run.code = CheckPackageSize(opt.blNetInstall, &run.patch);
        if (run.code != UPDT_OK) {
            int e = errno;
            VEMO_LOG("fail to analyze, error = %d, %s", run.code, strerror(e));
            return;
        }
    }
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 100);

    if (!MtdDriverBuffer(1)) {
        run.code = UPDT_ERR_MTD_BUFFER;
        UPDTSetExtraMessage(kRebootAdvice);
        return;
    }

    run.stage = UPDT_STAGE_PATCH;
    UPDTSetProgress(run.stage, 0);
    if (VEMORedBootUpdCheckAndApply() < 0) {
        VEMO_LOG("fail to check if the uboot update is needed");
        run.code = UPDT_ERR_PATCH_PLAN;
        return;
    }

    run.code = BootImages(run);
    if (run.code != UPDT_OK) return;

    run.stage = UPDT_STAGE_CONFIG;
    UPDTSetProgress(run.stage, 0);
    if (StagesNextBoot(opt) && opt.blUsbBoot) {
        run.code = UPDTStageNextBoot(run);
        // On a USB-boot model the boot partition is still held: a failed
        // staging puts the old images back before it is released.
        int released = UPDTStageUsbBootRelease(run, run.code != UPDT_OK);
        if (run.code == UPDT_OK && released != UPDT_OK) {
            VEMO_LOG("failed to install images");
            run.code = released;
            run.failed = UpdtFailedStep::kBootImages;
        }
        if (run.code != UPDT_OK) return;
        UPDTStageSystemMigrationCopy();
    } else if (StagesNextBoot(opt)) {
        // The flash's set was staged before its first erase.
        if (run.staged.blRoot) UPDTSetProgress(run.stage, 70);
        UPDTStageSystemMigrationCopy();
    } else if (opt.blUsbBoot) {
        UPDTStageUsbBootRelease(run, false);
    }

    if (!opt.blNetInstall && !opt.blGroup) MigrateConfiguration();

    UPDTSetProgress(UPDT_STAGE_CONFIG, 100);
    run.stage = UPDT_STAGE_READY;
    UPDTSetProgress(run.stage, 0);

    // The advice an earlier run left no longer holds: this run made the box new.
    UPDTClearExtraMessage();
    const char done[] = "Congratulation!! The update has been completed!!";
    VEMO_LOG("%s", done);
    UPDTLogAppend(done);
}

// Whether the road goes on at the rollback check rather than straight to
// the tail: after a success, and after the failures that left new images
// behind or half-staged files (a failed flash write, a failed verification
// of the USB boot images, a failed staging).
bool RollbackCheckFollows(const UpdtRun &run)
{
    switch (run.failed) {
    case UpdtFailedStep::kNone:
        return run.code == UPDT_OK;
    case UpdtFailedStep::kUsbVerify:
    case UpdtFailedStep::kFlashWrite:
    case UpdtFailedStep::kStaging:
        return true;
    case UpdtFailedStep::kBootImages:
    case UpdtFailedStep::kFlashStaging:
        break;
    }
    return false;
}

// Rollback check and removal of the flash backup folder. The flash
// partitions go back to their dumps after a failure (not in a group
// update), and once they hold the old system again the set staged for the
// new one goes too; the USB boot device has put its images back in its own
// stage.
// The folder goes only when the flash is whole, every planned partition new
// or every one old again: otherwise its dumps are what a rerun restores
// from, and the advice names it.
void RollbackCheck(UpdtRun &run)
{
    const bool flash = !run.opt.blUsbBoot;
    bool whole = run.code == UPDT_OK || !flash;
    if (!whole && !run.opt.blGroup && !run.fis.empty()) {
        // The geometry the dumps were made under.
        const std::vector<VEMOMTDFISRecord> &old =
            run.backup.blFlashDumps && !run.backup.flashRecords.empty() ? run.backup.flashRecords : run.fis;
        whole = UPDTRollBack(&run.plan, old.data(), static_cast<int>(old.size())) == 0;
        if (!whole) VEMO_LOG("UPDTRollBack() fail");
        // A step that failed may have left its partition as it was: what
        // the flash holds is what it reads as.
        if (!whole && run.backup.blFlashDumps && UPDTFlashMatchesBackup(old.data(), static_cast<int>(old.size()))) {
            VEMO_LOG("the flash reads as its backup: it holds the old system");
            UPDTSetExtraMessage("The flash holds the old system: the update was not applied. Please upgrade again.");
            whole = true;
        }
        // A flash neither old nor new keeps the set, as it keeps the dumps:
        // the new ramdisk it may hold boots into it, and a rerun needs both.
        if (whole) UPDTUnstageNextBoot(run);
    }
    char backup[UPDT_PATCH_DIR_SIZE + sizeof kFlashDumpDir + 1];
    snprintf(backup, sizeof backup, "%s/%s", gszPatchDir, kFlashDumpDir);
    struct stat st;
    if (!whole && lstat(backup, &st) == 0) {
        VEMO_LOG("the flash is neither old nor new: its backup %s is kept", backup);
        char advice[sizeof backup + 160];
        snprintf(advice, sizeof advice,
                 "The flash holds neither the old nor the new system. Its backup is kept in %s: please "
                 "upgrade again before the system restarts.",
                 backup);
        UPDTSetExtraMessage(advice);
        return;
    }
    int status = VLIBCProcExec("/bin/rm", "-rf", backup, (char *)NULL);
    if (status != 0) VEMO_LOG("fail to remove %s [%d]", backup, status);
}

// The plain update with its one tail. Returns the exit code.
int PlainUpdate(UpdtRun &run, const char *argv0)
{
    VEMO_LOG("This is X86 platform");
    // The plan table of the model.
    if (run.opt.blUsbBoot) {
        UPDTTakePatchInfoTable(&run.plan, gVemoBootUsbTable, VEMO_BOOT_USB_ROWS);
        VEMO_LOG("The VemoBoot partitions exist.");
    } else {
        UPDTTakePatchInfoTable(&run.plan, gUPDTFlashTable, UPDT_FLASH_ROWS);
        snprintf(gszDevMtdPartition, sizeof gszDevMtdPartition, "%s", UPDT_FLASH_FIS_DEVICE);
        VEMO_LOG("This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    }

    int startDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startDir < 0) {
        int e = errno;
        VEMO_LOG("fail to open current directory. errno=%d, %s", e, strerror(e));
        run.code = UPDT_ERR_OPEN_START_DIR;
    } else {
        InstallAndConfigure(run, argv0);
        if (RollbackCheckFollows(run)) RollbackCheck(run);

        // The tail keeps the first failure: a later one only adds its advice.
        if (!MtdDriverBuffer(0)) {
            if (run.code == UPDT_OK) run.code = UPDT_ERR_MTD_BUFFER;
            UPDTSetExtraMessage(kRebootAdvice);
        }
        run.fis.clear();
        if (fchdir(startDir) != 0) {
            int e = errno;
            VEMO_LOG("fail to return to the start directory, errno = %d, %s", e, strerror(e));
            if (run.code == UPDT_OK) run.code = UPDT_ERR_RETURN_START_DIR;
        }
        close(startDir);
    }

    if (run.code != UPDT_OK) {
        char line[64];
        snprintf(line, sizeof line, "Failed to accomplish the update! (errno = %d)", run.code);
        VEMO_LOG("%s", line);
        UPDTLogAppend(line);
    }
    UPDTSetProgress(run.stage, -run.code);
    return run.code;
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything is read or written: a second updater leaves the
    // first one's boot medium, staged files and reports alone.
    pid_t holder = 0;
    int locked = UPDTRunLockTake(&holder);
    if (locked <= 0) {
        if (locked == 0) VEMO_LOG("another updater (pid %d) is running: this one stops", static_cast<int>(holder));
        else VEMO_LOG("fail to take the updater lock %s [%m]", UPDT_RUN_LOCK_FILE);
        return UPDT_ERR_BOOT_MEDIA;
    }

    UpdtRun run;
    run.opt.blUsbBoot = manutil_is_usb_boot() != 0;

    VEMO_LOG("Start of the updater...");
    UPDTSetProgress(UPDT_STAGE_ANALYSE, 0);
    UPDTLogRotate();
    UPDTLogAppend("Start of the update...");

    snprintf(gszVolume, sizeof gszVolume, "%s", UPDT_DEFAULT_VOLUME);
    int parsed = ParseOptions(argc, argv, run.opt);
    if (parsed <= 0) return parsed;
    run.opt.blNetInstall = access("/initrd", F_OK) != 0;

    if (run.opt.blCheckDisk) return CheckDiskMode(run.opt);
    if (run.opt.blConfigUpdate) return ConfigUpdateMode(run.opt);
    return PlainUpdate(run, argc > 0 ? argv[0] : nullptr);
}
