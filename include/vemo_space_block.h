/* The space super block: a record of the space a disk belongs to, kept at
 * byte 20480 of every member disk (outside every partition), so that a
 * space can be recognised from its disks alone. Integers on disk are
 * big-endian; texts are fixed-width fields, NUL-padded.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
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

/* How space_block_init fills a block. */
typedef enum {
    SPACE_BLOCK_FROM_SPACE = 0,   /* an existing space (and an array joining it) */
    SPACE_BLOCK_FROM_REQUEST = 1, /* the fields of a build request */
    SPACE_BLOCK_RAID_UUIDS = 2,   /* only the RAID UUIDs and the cross flag */
    SPACE_BLOCK_FROM_DEVICE = 3,  /* a one-array space named by its device path */
    SPACE_BLOCK_DEFAULT = 4       /* /volume1, a volume */
} SPACE_BLOCK_INIT_ACTION;

/* A request of space_block_init (caller's memory, zeroed). */
typedef struct {
    int32_t action;       /* SPACE_BLOCK_INIT_ACTION */
    SPACE_INFO *pSpace;   /* action 0 */
    const char *szMdPath; /* action 0: an array that joins the space, or NULL */
    int32_t spaceType;    /* action 1 */
    char szSpacePath[256];
    char szReuseSpaceId[128];
    char szDescription[512];
    void *pReserved1;
    int32_t ssdCacheMode; /* action 1 */
    char szSsdCacheUUID[256];
    int32_t lvmFlag; /* actions 1 and 3 */
    char szVGPath[128];
    char szVGUUID[256];
    int32_t pvCount;
    SzList *pRaidUUIDs; /* actions 2 and 3 */
    SzList *pMdPaths;   /* action 1 */
    SzList *pDisks;     /* the space's disks: actions 1, 2 and 3 */
    void *pReserved2;
    const char *szDevicePath; /* action 3 */
} SPACE_BLOCK_INIT_REQ;

/* A request of space_block_update (caller's memory, zeroed). */
typedef struct {
    SPACE_INFO *pSpace;
    void *pReserved;
    const char *szMdPath;      /* an array that joins the space, or NULL */
    const char *szOldRaidUUID; /* or NULL */
    const char *szNewRaidUUID;
    SzList *pNewDisks; /* disk paths that join the space, or NULL */
} SPACE_BLOCK_UPDATE_REQ;

/* Fills `pBlock` (magic, version 5) as the request's action says. 0 / -1. */
int space_block_init(VEMO_BLOCK *pBlock, SPACE_BLOCK_INIT_REQ *pReq);

/* Rewrites the block of a space on its disks and on the disks that join it,
 * with a joining array's UUID added or an array's UUID replaced. 0 / -1. */
int space_block_update(SPACE_BLOCK_UPDATE_REQ *pReq);

/* Writes an empty block (version 0) to every member disk of the space. */
int space_block_remove(SPACE_INFO *pSpace);

/* Writes an empty block (version 0) to every disk of the list. 0 / -1. */
int space_disk_block_remove(SzList *pDisks);

/* Empties the block (no magic, version 5, SSD cache mode 3, no RAID UUIDs;
 * its list is kept). NULL is ignored. */
void space_block_clear(VEMO_BLOCK *pBlock);

/* Whether a block filled from a space of `spaceType` takes a reuse id:
 * volumes and LUNs that do not sit on a pool LV (`pathDiffersFromDevice`
 * 0), storage pools and unused arrays. 1 or 0. */
int space_block_reuse_id_needed(int spaceType, int pathDiffersFromDevice);

#ifdef __cplusplus
}
#endif

#endif
