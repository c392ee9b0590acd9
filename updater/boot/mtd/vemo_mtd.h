// The MTD flash of RedBoot models: device geometry, the FIS directory, erase,
// lock and unlock of a whole partition, and the storage kernel's requests
// that move or resize a partition and rewrite one FIS directory entry.
// Each call opens and closes its device; failures are logged to syslog and
// set the error state.
#ifndef VEMO_UPDATER_VEMO_MTD_H
#define VEMO_UPDATER_VEMO_MTD_H

#include <stddef.h>
#include <stdint.h>

#include "platform/mtd_device.h"

#ifdef __cplusplus
extern "C" {
#endif

// The kernel's MEMGETINFO record (32 bytes).
typedef vemo::platform::MtdInfo VEMOMTDInfo;

#define VEMO_MTD_INFO_SIZE 32
#define VEMO_MTD_FIS_RECORD_SIZE 256
#define VEMO_MTD_FIS_NAME_SIZE 16

// One record of the RedBoot FIS directory (an image descriptor), as the
// flash stores it: 256 bytes, the numbers little-endian. The directory ends
// at the first record whose first byte is 0xFF.
typedef struct {
    char name[VEMO_MTD_FIS_NAME_SIZE];  // NUL-padded ("RedBoot", "zImage" ...)
    uint32_t flash_base;                // the partition's start address
    uint32_t mem_base;
    uint32_t size;  // the partition's size in bytes
    uint32_t entry_point;
    uint32_t data_length;  // the image's length in the partition
    uint8_t rest[220];
} VEMOMTDFISRecord;

// The argument of the FIS entry request (28 bytes, native byte order).
typedef struct {
    char name[VEMO_MTD_FIS_NAME_SIZE];  // at most 15 characters and a NUL
    uint32_t flash_base;
    uint32_t size;
    uint32_t data_length;
} VEMOMTDFISEntry;

#ifdef __cplusplus
static_assert(sizeof(VEMOMTDInfo) == VEMO_MTD_INFO_SIZE, "MEMGETINFO record");
static_assert(sizeof(VEMOMTDFISRecord) == VEMO_MTD_FIS_RECORD_SIZE, "FIS directory record");
static_assert(sizeof(VEMOMTDFISEntry) == 28, "FIS entry request");
#endif

// A number of a FIS directory record in host byte order.
uint32_t VEMOMTDFISValue(uint32_t stored);

// MEMGETINFO of the device into pInfo (cbInfo at least 32; cleared first).
// 0 or -1.
int VEMOMTDGetDeviceInfo(const char *szDevice, VEMOMTDInfo *pInfo, size_t cbInfo);

// The FIS directory of the device. Without a buffer (and cbBuf 0) it only
// counts; with one, copies the records into it (cbBuf must hold them).
// Either way *pcbTotal = 256 x the number of records. The number of
// records, or -1.
int VEMOMTDGetPartitionInfo(const char *szDevice, void *pBuf, size_t cbBuf, size_t *pcbTotal);

// Erases the whole partition. 0 or -1.
int VEMOMTDErasePartition(const char *szDevice);

// Locks (lock 1) or unlocks (any other value) the whole partition. 0 or -1.
int VEMOMTDILock(const char *szDevice, int lock);

// VEMOMTDILock(szDevice, 0).
int VEMOMTDUnlock(const char *szDevice);

// Gives the partition of the device the flash range start .. start + size.
// 0 or -1.
int VEMOMTDModifyPartitionSize(const char *szDevice, uint32_t start, uint32_t size);

// Rewrites the FIS directory entry named in pEntry (on the FIS directory
// device) with its flash_base, size and data_length. 0 or -1.
int VEMOMTDModifyFISEntry(const char *szDevice, const VEMOMTDFISEntry *pEntry);

#ifdef __cplusplus
}
#endif

#endif
