/* Preparing disks for a space: the plan of their data partitions (one
 * primary partition 3 per disk, the whole disk, or logical partitions from 5
 * sliced over disks of different sizes), and carrying it out: system
 * partitions joined to /dev/md0 and /dev/md1, old data partitions deleted,
 * the planned ones created; SSD cache disks taken out of the system arrays
 * and given one partition. Sizes count 512-byte sectors.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SPACE_INIT_H
#define VEMO_SPACE_INIT_H

#include <stdint.h>

#include "vemo_raid.h"
#include "vemo_space.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One chosen disk and its sectors (array element, zeroed). */
typedef struct {
    char szPath[32];         /* disk device path */
    uint64_t ullSize;        /* the disk size */
    uint64_t ullAlignedSize; /* size less size modulo 32 */
    uint64_t ullFree;        /* aligned size less the system reserve; the
                                planners keep the sectors left here (0: the
                                disk is used up or left out) */
} SPACE_DISK_SIZE;

/* One element of a plan: a partition of the same number and size on each of
 * its disks (heap element of space_partition_list_alloc). */
typedef struct _tag_SPACE_PARTITION_ {
    int partNo;          /* 3 primary, 5 and up logical, -1 the whole disk */
    uint64_t ullSectors; /* size of the partition on every disk */
    SzList *pDisks;      /* disk device paths */
    struct _tag_SPACE_PARTITION_ *next;
} SPACE_PARTITION;

typedef enum {
    SPACE_DATA_PARTITION_PRIMARY = 1,   /* partition 3 */
    SPACE_DATA_PARTITION_LOGICAL = 2,   /* logical partitions from 5 (VHR) */
    SPACE_DATA_PARTITION_WHOLE_DISK = 3 /* no partitions */
} SPACE_DATA_PARTITION_TYPE;

/* Where a data partition of a space lies (array element). */
typedef struct {
    int partNo;
    uint64_t ullStart;
    uint64_t ullEnd; /* start + sectors - 1 */
    uint64_t ullSectors;
} SPACE_PART_LAYOUT;

/* What to prepare (caller's memory, zeroed). */
typedef struct {
    int redundancy;      /* 1 or 2: disks a VHR space may lose */
    int deviceType;      /* SPACE_DEVICE_TYPE of the space to build */
    SzList *pDisks;      /* chosen disk device paths (not empty) */
    int layoutFromDisks; /* non-zero: the layout version common to the disks,
                            else the system's */
    SPACE_INFO *pSpace;  /* the VHR space being grown, or NULL */
    int *pMdNum;         /* md number, or NULL */
    int *pRaidLevel;     /* RAID_LEVEL bit (needed for primary and whole-disk
                            plans) */
} SPACE_DISK_INIT_REQ;

/* One run of the VHR slicing (caller's memory). */
typedef struct {
    int firstPartNo;              /* above 0 */
    int redundancy;               /* 1 or 2 */
    int spaceDiskCount;           /* 0 or more */
    int newDiskCount;             /* 0 or more */
    SPACE_DISK_SIZE *pSpaceDisks; /* disks of the space */
    SPACE_DISK_SIZE *pNewDisks;   /* disks being added */
    SPACE_PARTITION **ppOut;      /* the plan appended to (required) */
    const int *pLayout;           /* layout version */
} SPACE_LOGICAL_PLAN_REQ;

/* The sizes of the disks of the list into a new array `*ppOut` (NULL on
 * entry; the caller frees it): the number of disks, or -1. */
int space_disk_size_enum(const SzList *pDisks, int layoutVersion, SPACE_DISK_SIZE **ppOut);

/* A zeroed element with an empty disk list, or NULL. */
SPACE_PARTITION *space_partition_list_alloc(void);

/* Appends `pElement` at the tail of `*ppList`. 0 / -1 (0x0D00). */
int space_partition_list_push(SPACE_PARTITION **ppList, SPACE_PARTITION *pElement);

/* Frees the elements and their disk lists; NULL accepted. */
void space_partition_list_free(SPACE_PARTITION *pList);

/* Pushes onto `*ppList` each element's partition path per disk, in order
 * (the disk path itself for the whole disk). 0 / -1; a path longer than 15
 * characters fails. */
int space_partition_dump_2_list(const SPACE_PARTITION *pPlan, SzList **ppList);

/* The SPACE_DATA_PARTITION_TYPE of a device type (md number needed for 5).
 * 0 / -1. */
int space_disk_data_partition_type_get(int deviceType, const int *pMdNum, int *pType);

/* Where the data partitions of the space's arrays lie on their first
 * members: a new array `*ppOut` (free it) with partition 3 at index 0 and
 * logical partition n at index n - 5. The number of arrays, or -1. */
int space_disk_data_partition_layout_get(const SPACE_INFO *pSpace, SPACE_PART_LAYOUT **ppOut);

/* The smallest free sectors over the entries that have some: the free
 * itself for modes 1 and 2, the size of that disk for mode 3; 0 when no
 * entry has free sectors. */
uint64_t space_disk_smallest_size_get(int mode, const SPACE_DISK_SIZE *pDisks, int count);

/* Slices the free sectors of the disks into logical partitions, each over
 * enough disks for the redundancy, appended to *pReq->ppOut. 0 / -1. */
int space_disk_logical_partition_plan(SPACE_LOGICAL_PLAN_REQ *pReq);

/* The plan of the data partitions of the chosen disks, appended to
 * `*ppPlan`, and its SPACE_DATA_PARTITION_TYPE. 0 / -1. */
int space_disk_data_partition_plan(const SPACE_DISK_INIT_REQ *pReq, SPACE_PARTITION **ppPlan, int *pType);

/* Prepares the chosen disks: plans their data partitions, gives them system
 * partitions joined to the system arrays (not for whole-disk plans),
 * deletes their old data partitions and creates the planned ones. The
 * partition paths go to `*ppPaths` (a new list) and the plan to `*ppPlan`,
 * each when asked for; at least one of them must be. 0 / -1. */
int space_disk_init(const SPACE_DISK_INIT_REQ *pReq, SzList **ppPaths, SPACE_PARTITION **ppPlan);

/* Deletes the data partitions of the element's disks. 0 / -1. */
int space_disk_data_partition_clean(const SPACE_PARTITION *pElement);

/* Creates the partitions of a plan of SPACE_DATA_PARTITION_TYPE `type`
 * (logical partitions up to 15). 0 / -1. */
int space_disk_data_partition_create(int type, const SPACE_PARTITION *pPlan);

/* Replaces every partition of the disk by the system partitions. 0 / -1. */
int space_disk_sys_partition_create(const char *szDisk);

/* Gives the disks their system partitions and, on a RAID box, joins the
 * internal ones to /dev/md0 and /dev/md1 (whose device counts are raised
 * to the box's disk count first). 0 / -1. */
int space_disk_sys_partition_create_join(const SzList *pDisks);

/* Makes SSD cache disks: out of the system arrays and the swap list, all
 * partitions deleted, one partition 1 (id fd from sector 256 to the end).
 * Their partition paths go to `*ppPaths` (a new list). Refused before any
 * change when a disk holds the last active member of a system array.
 * 0 / -1. */
int space_ssd_cache_disk_init(const SzList *pDisks, SzList **ppPaths);

/* Prepares the disks a task adds to the space (the RAID record is needed for
 * volumes, LUNs, pools and unused arrays). `*ppPaths` gets the new
 * partition paths, or NULL for kinds that need none. 0 / -1. */
int space_task_disks_init(const SPACE_INFO *pSpace, const SzList *pDisks, const RAID_INFO *pRaid, SzList **ppPaths);

#ifdef __cplusplus
}
#endif

#endif
