/* The space super block: a record of the space a disk belongs to, kept at
 * byte 20480 of every member disk (outside every partition), so that a
 * space can be recognised from its disks alone. Integers on disk are
 * big-endian; texts are fixed-width fields, NUL-padded. */
#ifndef VEMO_SPACE_BLOCK_H
#define VEMO_SPACE_BLOCK_H

#include <stdint.h>

#include "vemo_raid.h"
#include "vemo_space.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_BLOCK_MAGIC "VEMOTRIX_SUPER_BLOCK"
#define VEMO_BLOCK_OFFSET 20480
#define VEMO_BLOCK_VERSION 5 /* the version the system writes */
#define VEMO_BLOCK_MAX_VERSION 5
#define VEMO_BLOCK_MAX_RAIDS 128 /* more RAID UUIDs make a block bad */
#define VEMO_BLOCK_UUID_SIZE 64  /* one RAID UUID field on disk */
#define VEMO_BLOCK_SSD_CACHE_NONE 3

/* The super block in memory (heap record of space_block_alloc). */
typedef struct {
    char szMagic[64];
    int32_t version;       /* 0: no block */
    int32_t spaceType;     /* SPACE_TYPE */
    char szSpacePath[256]; /* the space's reference: /volumeN, a LUN path ... */
    char szReuseSpaceId[128];
    char szDescription[512];
    int32_t crossFlag;    /* 1: disks partly internal, partly in expansion units */
    int32_t ssdCacheMode; /* 3 when no SSD cache is recorded */
    char szSsdCacheUUID[256];
    int32_t lvmFlag; /* 1 when the space has a volume group */
    char szVGPath[128];
    char szVGUUID[256];
    int32_t pvCount;    /* PVs the VG is designed to have */
    SzList *pRaidUUIDs; /* UUIDs of the space's md arrays */
} VEMO_BLOCK;

/* A zeroed block with SSD cache mode 3 and an empty UUID list, or NULL. */
VEMO_BLOCK *space_block_alloc(void);
/* Frees the block and its list; NULL is accepted. */
void space_block_free(VEMO_BLOCK *pBlock);

/* Reads the block of a disk (or of the disk of a partition path) into
 * `pBlock`, which is reset first. 1 a valid block, 0 none (no magic or
 * version 0), -1 on error (also for a bad version or RAID count). */
int space_disk_block_get(const char *szDiskPath, VEMO_BLOCK *pBlock);

/* Writes the block to every disk of the list; members of md arrays numbered
 * above 100 are skipped. 0, or -1 (disks before the failing one stay
 * written). */
int space_disk_block_set(const SzList *pDisks, const VEMO_BLOCK *pBlock);

/* The block of a space: of its partition's disk for a basic disk, else of
 * the first of its RAIDs that yields one. 1 found, 0 none, -1 bad
 * arguments. */
int space_block_get(SPACE_INFO *pSpace, VEMO_BLOCK *pBlock);

/* Writes the block to all member disks of the space. 0 or -1. */
int space_block_set(SPACE_INFO *pSpace, const VEMO_BLOCK *pBlock);

/* The block carried by the disk of one of the RAID's members (tried in
 * list order): 1 found, 0 none, -1 bad arguments. */
int space_raid_block_get(RAID_INFO *pRaid, VEMO_BLOCK *pBlock);

#ifdef __cplusplus
}
#endif

#endif
