/* The RAID level bits and the md superblock on a device: what it says, the
 * array a partition is a member of, and whether a disk's partitions are in
 * use by an array.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_RAID_SUPERBLOCK_H
#define VEMO_RAID_SUPERBLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One bit per level. */
typedef enum {
    RAID_LEVEL_0 = 0x1,
    RAID_LEVEL_1 = 0x2,
    RAID_LEVEL_5 = 0x4,
    RAID_LEVEL_6 = 0x8,
    RAID_LEVEL_10 = 0x10,
    RAID_LEVEL_LINEAR = 0x20
} RAID_LEVEL;

/* What the md superblock on a member says (read through "mdadm -E"). */
typedef struct {
    int32_t major;
    int32_t minor;
    char szUUID[64];
    char szMdPath[64]; /* "/dev/mdN" from the name or preferred minor */
    int32_t level;     /* RAID_LEVEL bit */
    int32_t raidDisks;
    int32_t role; /* -1 for a spare */
    int32_t events;
} RAID_SUPERBLOCK;

int raid_superblock_get(const char *szDevPath, RAID_SUPERBLOCK *pSb);
int raid_partition_md_num_get(const char *szDevPath, int *pMdNum);
int raid_disk_is_used_by_raid(const char *szDiskPath, int *pMdNum);

#ifdef __cplusplus
}
#endif

#endif
