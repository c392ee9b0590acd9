/* The rules of storage tasks: the task codes, the disk-count limits of each
 * RAID level, whether a task is allowed on a space and on each of its
 * arrays with how many disks of which size, the checks of chosen disks,
 * and the disk size rules (sectors kept outside the data area, the smallest
 * disk a space can take).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SPACE_TASK_H
#define VEMO_SPACE_TASK_H

#include <stdint.h>

#include "vemo_raid.h"
#include "vemo_space.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Storage task codes (shared with the RAID action codes). */
typedef enum {
    SPACE_TASK_VHR_ANY = 3,                  /* any VHR space that is not crashed */
    SPACE_TASK_REPAIR = 4,                   /* add disks to a degraded RAID */
    SPACE_TASK_EXPAND = 5,                   /* grow a space by adding disks */
    SPACE_TASK_NO_DISK = 6,                  /* healthy RAID 1, 5, 6, no disks added */
    SPACE_TASK_BASIC_TO_RAID1 = 7,           /* a one-disk RAID 1 becomes a mirror */
    SPACE_TASK_RAID1_TO_RAID5 = 8,           /* migrate a RAID 1 to RAID 5 */
    SPACE_TASK_RAID5_DISK_OR_SPARE = 9,      /* RAID 5; one disk unless a free spare is there */
    SPACE_TASK_RAID1_UP_TO_FOUR = 10,        /* RAID 1 of 2 or 3 disks, up to four in all */
    SPACE_TASK_RAID1_FOUR_OR_RAID5_ONE = 11, /* RAID 1 to four disks, or RAID 5 plus one */
    SPACE_TASK_PARITY_NO_DISK = 21           /* healthy RAID 5 or 6, no disks */
} SPACE_TASK;

/* How many disks of which size a task may take (caller's memory, zeroed). */
typedef struct {
    int32_t maxDisks;        /* -1 no maximum; 9999 any number */
    int32_t minDisks;        /* 0 none */
    uint64_t ullMinDiskSize; /* bytes; 0: every disk counts */
} SPACE_DISK_LIMIT;

/* The array a group of chosen disks goes to. */
typedef struct {
    int32_t newRaid; /* 1: a new array is made of the group */
    char szMdPath[128];
} SPACE_RAID_TARGET;

/* The disks chosen per array (for a repair). */
typedef struct _tag_SPACE_RAID_DISK_GROUP_ {
    SzList *pDisks;
    SPACE_RAID_TARGET *pTarget;
    struct _tag_SPACE_RAID_DISK_GROUP_ *next;
} SPACE_RAID_DISK_GROUP;

struct _tag_SPACE_TASK_PROGRESS_;

/* A storage task as its checks and its runner see it (caller's memory). */
typedef struct {
    SPACE_INFO *pSpace;
    void *pReserved1;
    SzList *pDisks; /* disk paths chosen for an expansion */
    void *pReserved2;
    void *pReserved3;
    void *pReserved4;
    SPACE_RAID_DISK_GROUP *pGroups; /* disks chosen per array, or NULL */
    void (*progress)(struct _tag_SPACE_TASK_PROGRESS_ *pProgress);
} SPACE_TASK_CTX;

/* New disks grouped by the logical partition number they were prepared
 * for (caller's memory). */
typedef struct _tag_SPACE_DISK_GROUP_ {
    int32_t partNum;
    int32_t carried1; /* copied into every action made of the group */
    int32_t carried2;
    SzList *pDisks; /* disk paths; the decision takes off the disks it uses */
    struct _tag_SPACE_DISK_GROUP_ *next;
} SPACE_DISK_GROUP;

/* RAID action codes: SPACE_TASK codes, and one more. */
#define SPACE_RAID_ACTION_CREATE 1 /* a new array over the partitions, added to the VG */

/* One step of a RAID task (heap record of space_raid_action_alloc). */
typedef struct _tag_SPACE_RAID_ACTION_ {
    char szMdPath[64];
    int32_t level;  /* RAID_LEVEL bit; for a new array the level to make, -1 unknown */
    int32_t action; /* SPACE_RAID_ACTION_CREATE or a SPACE_TASK code */
    SzList *pPartitions;
    int32_t carried1;
    int32_t carried2;
    struct _tag_SPACE_RAID_ACTION_ *next;
} SPACE_RAID_ACTION;

/* A zeroed action with an empty partition list, or NULL. */
SPACE_RAID_ACTION *space_raid_action_alloc(void);

/* The first action pushed is the head; each later one goes right after it.
 * A NULL action is ignored. 0, or -1 without a list. */
int space_raid_action_push(SPACE_RAID_ACTION **ppList, SPACE_RAID_ACTION *pAction);

/* Frees every action of the list with its partitions; NULL is accepted. */
void space_raid_action_free(SPACE_RAID_ACTION *pList);

/* The RAID actions that repair (task 4) or grow (task 5) a VHR space with
 * the disk groups, in the order to run them, into `*ppOut` (NULL when there
 * is nothing to do); disks the actions use leave their groups. Spaces of no
 * known device type give 0 with `*ppOut` untouched. 0, or -1 (0x0D00 for a
 * missing argument). */
int space_raid_action_decide(int task, SPACE_INFO *pSpace, SPACE_DISK_GROUP *pGroups, SPACE_RAID_ACTION **ppOut);

/* Adds the partitions in order to the action's array, then rewrites the
 * space's super blocks on its disks and on the task's new disks (a failed
 * rewrite is only logged). 0, or -1 when an argument is missing or a
 * partition cannot be added. */
int space_raid_add_disk(SPACE_TASK_CTX *pCtx, SPACE_RAID_ACTION *pAction, SzList *pPartitions);

/* Fills max and min disks of a RAID level bit (max -1, min 0 for other
 * values); the size is left alone. NULL does nothing. */
void space_raid_disk_limit_get(int level, SPACE_DISK_LIMIT *pLimit);

/* 1 when the task is allowed on the array (with its limit in `pLimit`,
 * which may be NULL), else 0. */
int space_is_raid_can_do(int task, RAID_INFO *pRaid, SPACE_DISK_LIMIT *pLimit);

/* 1 allowed, 0 not, -1 without a space. */
int space_can_do(int task, SPACE_INFO *pSpace, SPACE_DISK_LIMIT *pLimit);

/* 0 when the disks large enough to count meet the limit's counts, else -1. */
int space_disk_check_limit(SzList *pDisks, SPACE_DISK_LIMIT *pLimit);

/* 1 when a disk of the list belongs to a volume, LUN or pool; 0 when none
 * does (or no list), -1 when the spaces cannot be listed. */
int space_disk_is_in_use(SzList *pDisks);

/* 1 when the disks are partly internal and partly in expansion units. */
int space_is_cross_ebox(SzList *pDisks);

/* 1 pass, 0 refused. */
int space_repair_disks_check(int task, SPACE_TASK_CTX *pCtx);
int space_expand_disks_check(int task, SPACE_TASK_CTX *pCtx);
int space_task_disks_check(int task, SPACE_TASK_CTX *pCtx);

/* Disk size rules. Sizes of disks in 512-byte sectors, minimal sizes in
 * bytes. */
#define SPACE_RESERVE_CYLINDER 0x1 /* one cylinder and 31 sectors: 16096 */
#define SPACE_RESERVE_SYSTEM 0x2   /* the system partitions of the layout */
#define SPACE_RESERVE_ALIGN 0x4    /* the disk size modulo 32 */

typedef struct {
    int flags;
    uint64_t ullDiskSize; /* sectors; read only with SPACE_RESERVE_ALIGN */
    const int *pLayout;   /* layout version, or NULL: the system's */
} SPACE_RESERVED_SIZE_REQ;

typedef struct {
    SPACE_INFO *pSpace;
    const char *szMdPath; /* only this array counts, or NULL */
    const int *pLayout;   /* layout version, or NULL */
} SPACE_MIN_SIZE_REQ;

/* Sectors a disk keeps outside its data area; 0 on failure. */
uint64_t space_disk_reserved_size_get(const SPACE_RESERVED_SIZE_REQ *pReq);

/* The smallest disk in bytes that can serve the space (0 when no rule
 * applies). 0, or -1 (0x0D00). */
int space_minimal_disk_size_get(const SPACE_MIN_SIZE_REQ *pReq, uint64_t *pullSize);

/* 0 every disk is large enough for the task, 1 one is too small, -1. */
int space_disk_is_size_enough_for_action(int task, SPACE_INFO *pSpace, SzList *pDisks);

#ifdef __cplusplus
}
#endif

#endif
