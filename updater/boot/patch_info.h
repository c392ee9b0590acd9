// The boot-image plan of a plain update: one PATCHINFO row per boot image
// (USB boot device) or flash partition, kept in the run's working table.
#ifndef VEMO_UPDATER_PATCH_INFO_H
#define VEMO_UPDATER_PATCH_INFO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One row of the plan.
typedef struct {
    const char *part;     // the partition or image name
    const char *file;     // the image's file name in the patch directory and on the boot medium
    uint32_t start;       // the partition's flash start
    uint32_t datalen;     // the image's length in bytes
    uint32_t size;        // the partition's size
    int32_t balance;      // spare erase blocks
    int32_t delta;        // erase blocks gained or lost
    int32_t fneedupdate;  // 1 when the row is to be written
    int32_t mandatory;    // 1 when the image must be present in the patch and backed up
} PATCHINFO;

// The most rows a model's table has (6 on flash models, 3 on USB-boot ones).
#define UPDT_PATCH_INFO_MAX_ROWS 6

// The run's working copy of its model's table and its row count.
typedef struct {
    PATCHINFO rows[UPDT_PATCH_INFO_MAX_ROWS];
    int nRows;
    // The flash's erase-block size in bytes, the unit of `balance` and
    // `delta` (flash models; 0 until UPDTInitPatchInfo has read it).
    uint32_t eraseBlockSize;
} UpdtPlan;

// Copies `nRows` rows of `pTable` into the working table `pPlan`. 0, or -1
// (0x0D00) for a missing plan or table or a row count outside
// 1..UPDT_PATCH_INFO_MAX_ROWS.
int UPDTTakePatchInfoTable(UpdtPlan *pPlan, const PATCHINFO *pTable, int nRows);

#ifdef __cplusplus
}
#endif

#endif
