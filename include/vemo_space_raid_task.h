/* Structural changes of spaces: a RAID 1 migrated to RAID 5 in place, a
 * space grown by a new array, the task runner that repairs or grows a VHR
 * space through them, and the progress records that storage tasks
 * hand to their caller's callback.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); space_migrate_raid1_to_5
 * holds the volume group's storage action lock (vemo_space_lock.h). */
#ifndef VEMO_SPACE_RAID_TASK_H
#define VEMO_SPACE_RAID_TASK_H

#include <stdint.h>

#include "vemo_raid.h"
#include "vemo_space.h"
#include "vemo_space_task.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a storage task tells its progress callback (caller's stack, valid
 * during the call only). */
typedef struct _tag_SPACE_TASK_PROGRESS_ {
    int32_t step;
    union {
        SzList *pList; /* texts (md paths, a reference), or NULL */
        intptr_t value;
    };
    SPACE_INFO *pSpace; /* the space concerned, or NULL */
} SPACE_TASK_PROGRESS;

typedef void (*SPACE_TASK_PROGRESS_FN)(SPACE_TASK_PROGRESS *pProgress);

/* A RAID 1 to RAID 5 migration (caller's memory). */
typedef struct {
    SPACE_INFO *pSpace;
    RAID_INFO *pRaid;                /* the RAID 1 array */
    RAID_DISK *pMember;              /* its first member */
    const char *szPartition;         /* becomes the second device */
    SPACE_TASK_PROGRESS_FN progress; /* or NULL */
} SPACE_MIGRATE_REQ;

/* Re-creates the RAID 1 as a two-device mirror of its first member and the
 * partition, keeping the data where it is, waits for the sync and switches
 * it to RAID 5. Reports steps 8 (when the space holds a volume), 10, 5, 11
 * and 9 to the callback. 0, or -1. */
int space_migrate_raid1_to_5(SPACE_MIGRATE_REQ *pReq);

/* Calls the request's callback with {step, a list holding the text (or an
 * empty list), the space}. */
void space_migrate_progress_notify(SPACE_MIGRATE_REQ *pReq, int step, const char *szText);

/* Grows the space by a new array of `level` over the partitions at
 * `szMdPath`, made a PV of the space's VG; a volume's LV "lv" is extended
 * over it. 0, or -1. */
int space_expand_by_create_raid(SPACE_INFO *pSpace, const char *szMdPath, int level, SzList *pPartitions);

/* Writes the space's super block, joined by the array at `szMdPath`, to the
 * space's disks and to the disks of the partitions. Failures are logged. */
void space_expand_block_write(SPACE_INFO *pSpace, const char *szMdPath, SzList *pPartitions);

/* Repairs or grows a VHR space by the disk groups: the RAID actions
 * decided for them run in two phases (migrations, repairs and a one-disk
 * mirror made whole first, reported as step 4 with their md paths and
 * awaited; then new arrays and grown arrays, reported as step 5), the map
 * is rewritten and the second-phase rebuilds are awaited (their failure is
 * only logged). New arrays have bad-sector remapping on while the task
 * runs. 0, or -1. */
int space_raid_task_run(SPACE_TASK_CTX *pCtx, SPACE_DISK_GROUP *pGroups);

/* Calls the task's callback, when it has one, with {step, value, NULL}. */
void space_task_progress_notify(SPACE_TASK_CTX *pCtx, int step, int value);

/* Calls the task's callback, when it has one, with {step, a list holding
 * the text (or an empty list), NULL}. */
void space_task_progress_notify_text(SPACE_TASK_CTX *pCtx, int step, const char *szText);

#ifdef __cplusplus
}
#endif

#endif
