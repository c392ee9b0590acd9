// The boot-image installer of USB-boot models: while the boot partition is
// mounted at VEMO_BOOT_MOUNT under the boot lock, it plans which images of
// the patch replace which files, backs the old files up into
// <volume>/vemob@ckup, copies the new images in, brings the partition's
// checksum.vemo up to date, verifies the partition, and puts the old files
// back when that is needed. All of them work on the run's plan (taken from
// gVemoBootUsbTable), the patch directory gszPatchDir and the update volume
// gszVolume.
#ifndef VEMO_UPDATER_VEMO_BOOT_H
#define VEMO_UPDATER_VEMO_BOOT_H

#include "updater/boot/patch_info.h"
#include "updater/updt_run_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// The image backup folder on the update volume.
#define VEMO_BOOT_BACKUP_DIR "vemob@ckup"
// The checksum list of the boot partition and of a patch.
#define VEMO_BOOT_CHECKSUM_FILE "checksum.vemo"

// The rows of a USB-boot model: zImage, rd.gz (rd.bin) and vendor.
#define VEMO_BOOT_USB_ROWS 3
extern const PATCHINFO gVemoBootUsbTable[VEMO_BOOT_USB_ROWS];

// Fills datalen and fneedupdate of every row of the plan. 0, or -1 when a
// mandatory image is missing from the patch or a file cannot be looked at.
int VEMOBootInitPatch(UpdtPlan *pPlan);

// Empties the backup folder and copies into it the files about to be
// replaced, and the boot partition's checksum.vemo. 0, or -1 when the
// folder cannot be made or a mandatory image or the checksum list cannot
// be saved. Records in `pBackup` what it saved, for VEMOBootRestoreImages.
int VEMOBootBackupImages(const UpdtPlan *pPlan, UpdtBackup *pBackup);

// Copies the images and updates the boot partition's checksum.vemo (with
// `blBootOnly` only the lines of the installed images, and only when patch
// and system have the same build). 0, -1, or the code of a failed version
// read (6, 7, 8, 9).
int VEMOBootInstallPatch(const UpdtPlan *pPlan, int blBootOnly);

// The install of VEMOBootInstallPatch for a plain update: where the boot
// partition has the room for every new file beside its old one, the images
// and the list are written and synced under temporary names only, and
// *pStaged becomes 1: the old images stay the partition's until
// VEMOBootSwitchPatch (the run stages what the new images boot into
// first). Otherwise they are installed at once (*pStaged 0). 0 or as
// VEMOBootInstallPatch.
int VEMOBootStagePatch(const UpdtPlan *pPlan, int *pStaged);

// Checks the images staged by VEMOBootStagePatch against the list staged
// with them. 0 or -1.
int VEMOBootVerifyStagedPatch(const UpdtPlan *pPlan);

// Points the names at the staged images, the list last, and syncs the
// partition. 0, or -1 with the old images kept (the temporaries removed).
int VEMOBootSwitchPatch(const UpdtPlan *pPlan);

// Verifies the boot partition against its checksum.vemo. 0 or -1; always
// 0 in a group update.
int VEMOBootVerifyPatch(int blGroup);

// Puts back what the backup `pBackup` saved, removes the images that had no
// predecessor and leaves alone those that could not be saved (or were not,
// in a group update). 0, or -1 when any file failed; every row is tried.
int VEMOBootRestoreImages(const UpdtPlan *pPlan, const UpdtBackup *pBackup);

// Replaces the lines of `szDst` that hold `szPattern` (plain, case-
// sensitive) by the first line of `szSrc` that holds it, written after the
// others. 0 or -1 (target unchanged).
int UPDTReplaceChecksumLine(const char *szSrc, const char *szDst, const char *szPattern);

#ifdef __cplusplus
}
#endif

#endif
