// The flash installer of the eight-partition layout: one flash device
// (/dev/mtd0) that the storage kernel divides into 967 units of 16384 bytes
// and lays out as the eight partitions /dev/mtd0 ... /dev/mtd7. No step of
// the plain update calls it; a model with this layout supplies its plan of
// eight rows (row i is the device /dev/mtd<i>, pPlan below), and the dumps
// of its partitions in the backup folder of the patch directory ("mtd_" and
// the partition's name) before it writes.
#ifndef VEMO_UPDATER_UPDT_MSYS_H
#define VEMO_UPDATER_UPDT_MSYS_H

#include <stdint.h>

#include "updater/boot/patch_info.h"
#include "updater/boot/mtd/vemo_mtd.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_MSYS_PARTITIONS 8
#define UPDT_MSYS_UNIT_SIZE 16384
#define UPDT_MSYS_UNITS 967
#define UPDT_MSYS_DEVICE "/dev/mtd0"

// The plan of this layout, `pPlan` below: UPDT_MSYS_PARTITIONS rows in
// partition order (more than the plan of a plain update holds).

// Reads the layout into eight records: the name of plan row i, the size and
// data length of partition i, its start after the partitions before it.
// 0 or -1.
int UPDTMSysGetPartitionInfo(const PATCHINFO *pPlan, VEMOMTDFISRecord *pRecords);

// Plans the eight rows from the eight records and the patch files, in
// units of UPDT_MSYS_UNIT_SIZE. 0 or -1.
int UPDTMSysInitPatchInfo(PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords);

// Formats the flash into 967 units and lays out the eight partitions with
// the given unit counts (nUnits must be 8). 0 or -1.
int UPDTMSysFormat(const uint32_t *pUnits, int nUnits);

// Writes the planned partitions; re-lays out the flash first when an image
// does not fit (*pblRepartitioned becomes 1), and then rewrites every
// partition. 0 or -1.
int UPDTMSysDoPatch(PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords, int *pblRepartitioned);

// Restores all eight partitions from the backup folder, after laying the
// flash out as the records describe it when blRepartitioned is 1. 0, or -1
// when any of them failed.
int UPDTMSysRollBack(const PATCHINFO *pPlan, const VEMOMTDFISRecord *pRecords, int nRecords, int blRepartitioned);

#ifdef __cplusplus
}
#endif

#endif
