/* Storage spaces: the volumes, iSCSI LUNs, storage pools, SSD caches and
 * unused arrays of the box, and their enumeration.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); space_map_file_dump rewrites
 * the space map under the lock bit FILE_LOCK_SPACE, and storage actions
 * exclude one another through vemo_space_lock.h. */
#ifndef VEMO_SPACE_H
#define VEMO_SPACE_H

#include <stdint.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a space; one bit each, tested in masks. */
typedef enum {
    SPACE_TYPE_VOLUME = 1,
    SPACE_TYPE_ISCSI_LUN = 2,
    SPACE_TYPE_STORAGE_POOL = 4,
    SPACE_TYPE_SSD_CACHE = 8,
    SPACE_TYPE_UNUSED = 16
} SPACE_TYPE;

/* Status bits of a space; 0 when sound. */
typedef enum {
    SPACE_STATUS_RAID_CRASHED = 0x1,
    SPACE_STATUS_RAID_DEGRADED = 0x2,
    SPACE_STATUS_VG_ABNORMAL = 0x4,
    SPACE_STATUS_BUILDING = 0x8
} SPACE_STATUS;

/* What a space is built on. */
typedef enum {
    SPACE_DEVICE_VHR = 1,       /* a VG over md arrays on partition 5 of their disks */
    SPACE_DEVICE_RAID = 2,      /* an md array, or a VG over arrays of no other kind */
    SPACE_DEVICE_BASIC = 3,     /* a single partition, no md */
    SPACE_DEVICE_MD_HIGH = 4,   /* every md array numbered above 100 */
    SPACE_DEVICE_MD_MIXED = 5,  /* md arrays above 100 and at or below 100 */
    SPACE_DEVICE_MULTI_RAID = 6 /* a VG over several arrays with a member on partition 3 */
} SPACE_DEVICE_TYPE;

/* The state of a space. */
typedef enum { SPACE_STATE_READY = 1, SPACE_STATE_SYNCING = 2, SPACE_STATE_BUILDING = 3 } SPACE_STATE;

/* Where the disks of a space sit. */
typedef enum {
    SPACE_CONTAINER_MIXED = 1,
    SPACE_CONTAINER_INTERNAL = 2,
    SPACE_CONTAINER_EUNIT = 4
} SPACE_CONTAINER_TYPE;

struct _tag_LVM_VG_INFO_;
struct _tag_RAID_LIST_;

/* One storage space; heap record linked into singly linked lists and
 * released with space_info_free. */
typedef struct _tag_SPACE_INFO_ {
    char szPath[128];          /* the space's device path */
    char szReference[257];     /* what uses it: /volumeN for a volume ... */
    char szDevice[128];        /* the device under the space */
    char szSnapOrgDevice[128]; /* the snapshot-origin layer's device, or "" */
    char szTopDevice[128];     /* the device of the topmost layer, or "" */
    int32_t deviceType;        /* what the space is built on */
    int32_t status;            /* SPACE_STATUS bits */
    int32_t state;             /* 1 ready, 2 synchronising, 3 being built */
    int32_t step;              /* step code, -1 when nothing runs */
    int32_t buildTask;         /* the building process's task code */
    uint64_t ullDone;          /* progress of a running sync, build or copy */
    uint64_t ullTotal;
    int32_t pid;                       /* the process building the space */
    int32_t containerType;             /* SPACE_CONTAINER_TYPE */
    int32_t type;                      /* SPACE_TYPE */
    int32_t redundancy;                /* disks that may fail (VHR spaces) */
    uint64_t ullSize;                  /* bytes */
    struct _tag_LVM_VG_INFO_ *pVG;     /* shared, counted */
    struct _tag_RAID_LIST_ *pRaidList; /* shared, counted */
    struct _tag_SPACE_INFO_ *next;
} SPACE_INFO;

/* A query over spaces (caller's memory, zeroed): a NULL or empty field
 * matches everything. */
typedef struct {
    const char *szReference;
    const char *szPath;
    const char *szDisk;
    const char *szVGPath;
    const char *szVGUUID;
    const char *szRaidPath;
    const char *szDevice;
    const int *pState;
    const int *pTypeMask;
} SPACE_FILTER;

/* The container type of a disk list with its counts. */
typedef struct {
    int32_t containerType; /* SPACE_CONTAINER_TYPE */
    int32_t internalCount;
    int32_t eunitCount;
} SPACE_DISK_CONTAINER;

/* A zeroed record, or NULL. */
SPACE_INFO *space_info_alloc(void);

/* Appends `pSpace` at the tail of `*ppList` and clears its next. 0 / -1. */
int space_info_push(SPACE_INFO **ppList, SPACE_INFO *pSpace);

/* 1 when `pSpace` matches every given field of `pFilter`, else 0. */
int space_filter_match(const SPACE_FILTER *pFilter, const SPACE_INFO *pSpace);

/* 1 and the first record of `pList` matching `pFilter` in `*ppFound`
 * (may be NULL), 0 when none matches, -1 without a filter. */
int space_info_search(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound);

/* The UUID of a space as a new string (free it), or NULL. */
char *space_uuid_get(const SPACE_INFO *pSpace);

/* The size in bytes of a block device. 0, or -1. */
int space_device_size_get(const char *szDevice, uint64_t *pullSize);

/* The container type of a list of disk paths with the internal and
 * expansion-unit disk counts. 0, or -1 when no disk counts. */
int space_disk_list_container_type(const SzList *pDisks, SPACE_DISK_CONTAINER *pResult);

/* Adds the disks of a space to `*ppList` (kept sorted, each disk once).
 * The number of disks in the list, or -1. */
int space_disk_enum(const SPACE_INFO *pSpace, SzList **ppList);

/* The spaces named by a space map file (its name holds ".xml") appended to
 * `*ppList`. The number of spaces read; 0 when the file does not exist; -1
 * when it cannot be parsed or its root is not "spaces". */
int space_map_file_parse(const char *szFile, SPACE_INFO **ppList);

/* Rebuilds the space map /tmp/space/space_mapping.xml from the disks (md
 * arrays, per-disk super blocks, LVM, pool meta areas) under the "space"
 * lock file bit, writes a history copy of it under /etc/space and the space
 * meta file. The number of spaces written, or -1. */
int space_map_file_dump(void);

/* Writes the list as a history copy "/etc/space/space_history_<local
 * time>.xml" (with the member disks of every array) and keeps the 20
 * newest copies. 0, or -1. */
int space_map_file_history_dump(const SPACE_INFO *pList);

/* ---- Space meta records and space-building files ------------------- */

#define SPACE_META_FILE "/tmp/space/space_meta.status"
#define SPACE_BUILD_DIR "/tmp/space"

/* The description and reuse id of one space; heap record. */
typedef struct _tag_SPACE_META_ {
    char szName[128]; /* the space path, or "<pool path>/<pool meta key>" */
    char szReuseSpaceId[128];
    char szDescription[512];
    struct _tag_SPACE_META_ *next;
} SPACE_META;

/* A query over space meta records; NULL or empty fields match all. */
typedef struct {
    const char *szName;
    const char *szReuseSpaceId;
    const char *szDescription;
} SPACE_META_FILTER;

/* One running build, read from its file "space_building_<pid>_<n>". */
typedef struct _tag_SPACE_BUILD_FILE_OBJECT_ {
    int32_t pid;
    int32_t fileNum;
    int32_t spaceType;  /* SPACE_TYPE */
    int32_t deviceType; /* SPACE_DEVICE_TYPE */
    int32_t step;
    int32_t buildTask;
    char szPath[257];
    SzList *pBuildingDevices;
    SzList *pDisks;
    char szPoolPath[128];
    int32_t raidLevel; /* RAID_LEVEL bit */
    int32_t addSpare;
    char szReuseSpaceId[128];
    struct _tag_SPACE_BUILD_FILE_OBJECT_ *next;
    char szTargetSpacePath[257];
} SPACE_BUILD_FILE_OBJECT;

SPACE_META *space_meta_alloc(void);
void space_meta_free(SPACE_META *pList);
int space_meta_push(SPACE_META **ppList, SPACE_META *pMeta);
/* Writes every record of the list as a section of SPACE_META_FILE. 0 / -1. */
int space_meta_dump2file(const SPACE_META *pList);
/* The records of SPACE_META_FILE matching the filter (both may be NULL):
 * their number; 0 when the file does not exist; -1 on failure. */
int space_meta_enum(const SPACE_META_FILTER *pFilter, SPACE_META **ppList);
/* 0 and the records named `szName`; -1 (0x2200 when there is none). */
int space_meta_get(const char *szName, SPACE_META **ppList);
/* 1 and the first matching record in `*ppFound` (may be NULL), else 0. */
int space_meta_search(const SPACE_META_FILTER *pFilter, SPACE_META *pList, SPACE_META **ppFound);

SPACE_BUILD_FILE_OBJECT *space_build_file_object_alloc(void);
void space_build_file_object_free(SPACE_BUILD_FILE_OBJECT *pList);
/* The first object becomes the head; each later one goes right after it. */
int space_build_file_object_push(SPACE_BUILD_FILE_OBJECT **ppList, SPACE_BUILD_FILE_OBJECT *pObject);
/* The running builds of SPACE_BUILD_DIR into `*ppList` (NULL on entry);
 * files of processes that are gone are removed. 0, or -1. */
int space_build_file_get(SPACE_BUILD_FILE_OBJECT **ppList);

/* The spaces of the box that the filter selects into `*ppList` (which must
 * be NULL on entry): the number of spaces, or -1. A path in the filter that
 * is a layer device finds the space beneath the layer. */
int space_info_enum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList);

/* The spaces of `szPath` into `*ppList` (NULL on entry): 1 when any
 * matched, 0 when none, -1 on failure. */
int space_info_get(const char *szPath, SPACE_INFO **ppList);

/* The spaces whose type shares a bit with `typeMask` into `*ppList` (which
 * must be NULL on entry). The number of spaces, or -1. */
int space_info_enum_by_type(int typeMask, SPACE_INFO **ppList);

/* Frees a list of spaces with their shared records; NULL is accepted. */
void space_info_free(SPACE_INFO *pList);

/* 1 when there is no record, or when its status has a crashed RAID, a VG
 * not in normal state or a space being built; else 0. */
int space_is_crashed(const SPACE_INFO *pSpace);

#ifdef __cplusplus
}
#endif

#endif
