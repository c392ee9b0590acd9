// The stages of a plain update after the analyse: the boot-loader script,
// the boot images (USB boot device or flash), the staging of the archives
// for the next boot, the System-Migration copy and the flash rollback.
#ifndef VEMO_UPDATER_UPDT_STAGES_H
#define VEMO_UPDATER_UPDT_STAGES_H

#include "updater/updt_version.h"

#ifdef __cplusplus
extern "C" {
#endif

// The options of the run that the stages follow.
typedef struct {
    int blGroup;                    // -g: group update
    int blBootOnly;                 // -r: boot images only
    int blForceDecompress;          // -x: decompress hda1.tgz whatever the room
    int blNetInstall;               // no /initrd
    const UPDTPatchVersion *pPatch; // the analysed patch (zeroed when not analysed)
} UPDTRunFlags;

// The patch's boot-loader script "uboot_do_upd.sh", run with /bin/sh when
// the patch carries one. 0, or -1 when it could not be run at all.
int VEMORedBootUpdCheckAndApply(void);

// Boot images of a USB-boot model, from mounting the boot partition under
// the boot lock to the verified images (progress P 10 to P 100). 0 or the
// exit code of the run; `*pblRollbackCheck` is set when the road goes on at
// the rollback check instead of going to the tail. On success the boot
// partition stays mounted and locked, so that a failed staging can still
// bring the old images back: the caller ends the stage with
// UPDTStageUsbBootRelease. On failure the partition is released already
// (after the old images were restored, where that is needed).
int UPDTStageUsbBootImages(const UPDTRunFlags *pFlags, int *pblRollbackCheck);

// Ends a successful UPDTStageUsbBootImages: with `blRestore` (the staging
// failed) the backed-up images and checksum list are put back first (not
// in a group update); then the boot partition is unmounted and the lock
// released.
void UPDTStageUsbBootRelease(const UPDTRunFlags *pFlags, int blRestore);

// Flash partitions of a flash model, from reading the FIS directory to the
// last partition written (progress P 10 to P 100). 0 or the exit code;
// `*ppFis` receives the FIS directory records (heap, freed by the caller)
// and `*pnFis` their number; `*pblRollbackCheck` as above.
int UPDTStageFlashImages(const UPDTRunFlags *pFlags, void **ppFis, int *pnFis,
                         int *pblRollbackCheck);

// Staging of hda1.tgz, the packages and the index database on gszVolume
// for the next boot (progress C 0 to C 70), after removing what earlier
// runs left there. 0, or 26 after a failed staging (what was made on the
// volume is removed, what was moved there goes back to the patch).
int UPDTStageNextBoot(const UPDTRunFlags *pFlags);

// Copy of the System-Migration files to the system partition; failures are
// only logged.
void UPDTStageSystemMigrationCopy(void);

// Restores the flash partitions and FIS entries from the backup folder of
// the patch directory. 0 or -1.
int UPDTStageRollBack(void *pFis, int nFis);

#ifdef __cplusplus
}
#endif

#endif
