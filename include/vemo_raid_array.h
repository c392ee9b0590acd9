/* md RAID arrays: the array record, its members, lists of arrays, the
 * read-only queries over them and the changes through mdadm (the level bits
 * and a member's superblock: vemo_raid_superblock.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the mdp major number is read
 * once and kept for the process. */
#ifndef VEMO_RAID_ARRAY_H
#define VEMO_RAID_ARRAY_H

#include <stddef.h>
#include <stdint.h>

#include "vemo_raid_superblock.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { RAID_STATUS_NORMAL = 1, RAID_STATUS_DEGRADED = 2, RAID_STATUS_CRASHED = 4 } RAID_STATUS;

/* Bits, tested in masks. */
typedef enum {
    RAID_DISK_IN_SYNC = 1,
    RAID_DISK_FAULTY = 2,
    RAID_DISK_ERROR = 4,
    RAID_DISK_SPARE_SLOT = 8,
    RAID_DISK_SPARE = 16,
    RAID_DISK_NOT_MEMBER = 32
} RAID_DISK_STATE;

typedef enum {
    RAID_SYNC_ACTION_IDLE = 0,
    RAID_SYNC_ACTION_FROZEN = 1,
    RAID_SYNC_ACTION_RESHAPE = 2,
    RAID_SYNC_ACTION_RESYNC = 3,
    RAID_SYNC_ACTION_CHECK = 4,
    RAID_SYNC_ACTION_REPAIR = 5,
    RAID_SYNC_ACTION_RECOVER = 6
} RAID_SYNC_ACTION;

typedef struct {
    uint32_t state; /* 0 idle, 1 running, 2 running with nothing done yet */
    uint64_t ullDone;
    uint64_t ullTotal;
} RAID_SYNC_STATUS;

typedef struct _tag_RAID_DISK_ {
    char szPath[128];
    int32_t state; /* RAID_DISK_STATE */
    int32_t slot;  /* -1 for "none" */
    struct _tag_RAID_DISK_ *next;
} RAID_DISK;

typedef struct _tag_RAID_INFO_ {
    int32_t mdNum;
    char szPath[128];
    char szUUID[64];
    int32_t level; /* RAID_LEVEL bit, 0 when unsupported */
    int32_t sbMajor;
    int32_t sbMinor;
    int32_t status; /* RAID_STATUS */
    RAID_SYNC_STATUS sync;
    uint64_t ullSize;       /* bytes */
    uint64_t ullMemberSize; /* bytes; 0 for RAID0 and linear */
    int32_t raidDisks;
    int32_t activeDisks;
    int32_t spareDisks;
    RAID_DISK *pDisks;
} RAID_INFO;

typedef struct _tag_RAID_LIST_ {
    RAID_INFO *pInfo;
    struct _tag_RAID_LIST_ *next;
    int32_t holders; /* head only: owners sharing the list */
} RAID_LIST;

typedef struct {
    const char *szKey;
    const int *pSyncState;
    const int *pPartition;
    int keyKind; /* 1 md path, 2 member disk */
} RAID_SEARCH;

typedef struct {
    RAID_INFO *pRoot; /* /dev/md0 */
    RAID_INFO *pSwap; /* /dev/md1 */
} RAID_SYSTEM;

/* The md driver's array information record. */
typedef struct {
    int32_t majorVersion, minorVersion, patchVersion, ctime;
    int32_t level, size, nrDisks, raidDisks, mdMinor, notPersistent;
    int32_t utime, state, activeDisks, workingDisks, failedDisks, spareDisks;
    int32_t layout, chunkSize;
} RAID_ARRAY_INFO;

/* A request of raid_create (caller's memory). */
typedef struct {
    const char *szMdPath;   /* "/dev/mdN" */
    const int *pVersion;    /* {major, minor} of the metadata, or NULL for 1.2 */
    int32_t level;          /* RAID_LEVEL bit */
    int32_t spareCount;     /* at least 0 */
    int32_t raidDevCount;   /* at least 1 */
    uint64_t ullSize;       /* bytes each member gives; 0: the size cap marker decides */
    const SzList *pDevices; /* member device paths */
    int32_t noAssumeClean;  /* 0 asks mdadm to skip the initial resync */
} RAID_CREATE_INFO;

/* A request of raid_assemble (caller's memory). */
typedef struct {
    const char *szMdPath;
    const char *szUUID; /* or NULL */
    int32_t force;
    const SzList *pDevices; /* at least one path */
} RAID_ASSEMBLE_INFO;

RAID_INFO *raid_info_alloc(void);
void raid_info_free(RAID_INFO *pInfo);
RAID_INFO *raid_info_dup(const RAID_INFO *pInfo);
RAID_DISK *raid_disk_list_alloc(void);
int raid_disk_list_push(RAID_DISK **ppList, RAID_DISK *pDisk);
void raid_disk_list_free(RAID_DISK *pList);
int raid_list_push(RAID_LIST **ppList, RAID_INFO *pInfo);
void raid_list_free(RAID_LIST *pList);
int raid_list_count(const RAID_LIST *pList);
int raid_disk_count(const RAID_DISK *pList, int stateMask);

int raid_info_get(const char *szMdPath, RAID_INFO **ppInfo);
int raid_ioctl_info(int fd, RAID_ARRAY_INFO *pArrayInfo);
int raid_ioctl_size(int fd, uint64_t *pullSize);
int raid_ioctl_status(int fd, int *pStatus);
int raid_rebuild_status_get(int fd, RAID_SYNC_STATUS *pSync);
uint64_t raid_component_size_get(int fd);
int raid_sync_action_get(int mdNum, int *pAction);
int raid_disk_list_get(const char *szMdPath, RAID_DISK **ppList);
int raid_disk_create(const char *szDevDir, RAID_DISK **ppDisk);
int raid_disk_list_search(RAID_DISK *pList, const char *szDiskPath, RAID_DISK **ppDisk);
int raid_decide_status(const RAID_ARRAY_INFO *pArrayInfo, const RAID_DISK *pList, int *pStatus);
int raid_parity_disk_count(int level, int raidDisks);
int raid_list_search(RAID_LIST *pList, const RAID_SEARCH *pSearch, RAID_INFO **ppInfo);
int raid_rebuild_progress_caculate(const SzList *pPaths, uint64_t *pullDone, uint64_t *pullTotal);
int raid_path_enum(SzList **ppList);
int raid_info_enum(RAID_LIST **ppList);
int raid_is_detected(const char *szMdPath);
int raid_check_active(const char *szMdPath);
int raid_system_get(RAID_SYSTEM *pSystem);
void raid_system_free(RAID_SYSTEM *pSystem);
int raid_system_disk_status_detail_get(const RAID_SYSTEM *pSystem, const char *szDiskPath, int *pRootState,
                                       int *pSwapState);
int raid_system_disk_status_get(const RAID_SYSTEM *pSystem, const char *szDiskPath, int *pStatus);

int raid_uuid_get(const char *szMdPath, char *szUUID, int cbUUID);
int raid_is_disk_belong_to(RAID_INFO *pInfo, int partNum, const char *szDiskPath);
int raid_clean_superblock(const RAID_INFO *pInfo, const char *szUUID);
int raid_superblock_zero(const char *szDevPath);
uint64_t raid_superblock_reserve_size_get(const RAID_INFO *pInfo);

/* Changes, all through /sbin/mdadm: 0, or -1 (logged). */
int raid_create(const RAID_CREATE_INFO *pCreate);
int raid_size_cap_get(uint64_t *pullCapKiB);
int raid_assemble(const RAID_ASSEMBLE_INFO *pAssemble);
int raid_assemble_by_info(const RAID_INFO *pInfo);
int raid_add(const char *szMdPath, const char *szDevPath);
int raid_system_add(const char *szDiskPath);
int raid_remove_disk(const char *szMdPath, const char *szDevPath, int faultFirst);
int raid_dev_count_change(const char *szMdPath, int diskCount);
int raid_stop(const char *szMdPath);
int raid_remove(const RAID_INFO *pInfo);
int raid_rebuild_wait(const char *szMdPath, int statusMask);
int raid_bad_sector_remap(const char *szMdPath, int on);
int raid_gen_data_scrubbing_file_path(const char *szVolPath, char *szBuf, size_t cbBuf);
int raid_remove_data_scrubbing(const char *szVolPath);

#ifdef __cplusplus
}
#endif

#endif
