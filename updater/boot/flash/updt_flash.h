// The flash installer of RedBoot models: plans the partitions from the FIS
// directory and the patch, moves erase blocks between partitions when an
// image outgrows its partition, dumps the partitions into the backup folder
// of the patch directory, writes and verifies them, rewrites their FIS
// entries, and rolls them back from the dumps after a failure.
//
// The plan is the run's working table (UpdtPlan, updater/patch_info.h),
// taken from gUPDTFlashTable.
#ifndef VEMO_UPDATER_UPDT_FLASH_H
#define VEMO_UPDATER_UPDT_FLASH_H

#include <stddef.h>
#include <stdint.h>

#include "updater/boot/patch_info.h"
#include "updater/updt_run_state.h"
#include "updater/boot/mtd/vemo_mtd.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_FLASH_ROWS 6
// The folder of the partition dumps in the patch directory, and the prefix
// of a dump's name before the partition's FIS name.
#define UPDT_FLASH_BACKUP_DIR "b@ckup"
#define UPDT_FLASH_DUMP_PREFIX "mtd_"
// The FIS directory device.
#define UPDT_FLASH_FIS_DEVICE "/dev/mtd5"

// The flash table: RedBoot, zImage, rd.gz, vendor, RedBoot Config and FIS
// Directory with their image files; all mandatory, all numbers 0.
extern const PATCHINFO gUPDTFlashTable[UPDT_FLASH_ROWS];

// The device of a partition name (case-insensitive), or NULL.
const char *SzUPDTGetDeviceByName(const char *szName);

// The index of the FIS record of that name (case-insensitive), or -1.
int GetIdxByName(const char *szName, const VEMOMTDFISRecord *pRecords, int nRecords);

// 1 for the partitions that are never moved or resized ("vemocfg",
// "vendor", "RedBoot Config", "FIS Directory"), else 0.
int UPDTIsFixedPartition(const char *szName);

// Plans the rows of `pPlan` from the FIS records and the patch files;
// `pPlan->eraseBlockSize` becomes the erase-block size of the FIS
// directory's device. 0 or -1.
int UPDTInitPatchInfo(UpdtPlan *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords);

// Gives every row with a negative balance erase blocks (of eraseBlockSize
// bytes) of the movable rows with the most to spare, then shifts the
// movable partitions behind a change. 0, or -1 when the blocks cannot be
// found.
int ErrUPDTAdjustPartitionSize(PATCHINFO *pRows, int nRows, uint32_t eraseBlockSize);

// Dumps every partition of the FIS directory into the backup folder
// (made afresh); `pBackup->blFlashDumps` tells whether it holds them all.
// 0 or -1 (the folder is removed again).
int UPDTBackupOldPartition(UpdtBackup *pBackup, const VEMOMTDFISRecord *pRecords, int nRecords);

// Writes the planned partitions of `pPlan` (geometry, unlock, erase, write,
// verify, three tries each) and their FIS entries; moves erase blocks
// between the rows first when one needs more (the plan keeps the new
// geometry). A partition that is only moved is written back from its dump:
// the one of `pBackup` when it holds the dumps, else one made here.
// `pProgress` counts the bytes. 0 or -1.
int UPDTDoPatch(UpdtPlan *pPlan, const UpdtBackup *pBackup, UpdtProgress *pProgress, const VEMOMTDFISRecord *pRecords,
                int nRecords);

// Writes the first cbCount bytes of the file onto the device in chunks of
// cbChunk bytes; adds the bytes to `pProgress` (may be NULL). 0, or -1
// (also when the file holds fewer bytes).
int UPDTCopyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk, UpdtProgress *pProgress);

// Compares the first cbCount bytes of the device with the file; adds the
// bytes to `pProgress` (may be NULL). 0 or -1.
int UPDTVerifyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk, UpdtProgress *pProgress);

// Restores every planned partition of `pPlan` and its FIS entry from the
// backup folder with the geometry of its FIS record. 0, or -1 when any of
// them failed.
int UPDTRollBack(const UpdtPlan *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords);

// Whether every partition of the FIS records reads as its dump in the
// backup folder (the flash holds what the backup saved): 1 or 0.
int UPDTFlashMatchesBackup(const VEMOMTDFISRecord *pRecords, int nRecords);

#ifdef __cplusplus
}
#endif

#endif
