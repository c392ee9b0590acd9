// The stages of a plain update after the analyse: the boot-loader script,
// the boot images (USB boot device or flash), the staging of the archives
// for the next boot and the System-Migration copy. Each stage works on the
// run state of main, returns 0 or the exit code of the run and records in
// `run.failed` which step failed; main decides what follows.
#ifndef VEMO_UPDATER_UPDT_STAGES_H
#define VEMO_UPDATER_UPDT_STAGES_H

#include "updater/updt_run_state.h"

// The patch's boot-loader script "uboot_do_upd.sh", run with /bin/sh when
// the patch carries one. 0, or -1 when it could not be run at all.
extern "C" int VEMORedBootUpdCheckAndApply(void);

// Boot images of a USB-boot model on the plan `run.plan`, from mounting the
// boot partition under the boot lock to the verified images (progress P 10
// to P 100); the backup lands in `run.backup`. On success the boot
// partition stays mounted and locked, so that a failed staging can still
// bring the old images back: the caller ends the stage with
// UPDTStageUsbBootRelease. On failure the partition is released already
// (after the old images were restored, where that is needed).
int UPDTStageUsbBootImages(UpdtRun &run);

// Ends a successful UPDTStageUsbBootImages: with `blRestore` (the staging
// failed) the backed-up images and checksum list are put back first (not
// in a group update); else the new images that wait under temporary names
// get their names (the staged set is on the volume by then); then the boot
// partition is unmounted and the lock released. 0, or 16 when the names
// could not be switched (the old images stay).
int UPDTStageUsbBootRelease(UpdtRun &run, bool blRestore);

// The plan of the flash partitions of a flash model in `run.plan`, from
// reading the FIS directory (into `run.fis`) and checking the patch's
// images (progress P 10 and P 20); nothing is written.
int UPDTPlanFlashImages(UpdtRun &run);

// Writes the flash partitions that UPDTPlanFlashImages planned, after
// dumping them into the backup folder: progress P 60 to P 100.
int UPDTStageFlashImages(UpdtRun &run);

// Staging of hda1.tgz, the packages and the index database on gszVolume
// for the next boot (progress C 0 to C 70, none with `blQuiet`), after
// removing what earlier runs left there; `run.staged` records what was
// done. 0, or 26 after a failed staging (what was made on the volume is
// removed, what was moved there goes back to the patch).
int UPDTStageNextBoot(UpdtRun &run, bool blQuiet = false);

// Takes back what `run.staged` records (the archive made goes, what was
// moved goes back into the patch); what an earlier run staged stays.
void UPDTUnstageNextBoot(UpdtRun &run);

// Copy of the System-Migration files to the system partition; failures are
// only logged.
void UPDTStageSystemMigrationCopy(void);

#endif
