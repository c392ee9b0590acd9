/* Names of storage spaces: unused volume paths, md devices, VG devices,
 * reuse ids and SSD cache ids, the mapping between the LV names of a
 * storage pool and the volume or LUN paths they serve, and the removal of
 * one record from a space list.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SPACE_NAMES_H
#define VEMO_SPACE_NAMES_H

#include "vemo_space.h"
#include "vemo_space_block.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    SPACE_PATH_VOLUME = 1,       /* "/volume%d" */
    SPACE_PATH_MD = 2,           /* "/dev/md%d" from 2 */
    SPACE_PATH_VG = 3,           /* "/dev/vg%d" from 1 */
    SPACE_PATH_VG_FROM_1000 = 4, /* "/dev/vg%d" from 1000 */
    SPACE_PATH_REUSE_ID = 5,     /* "reuse_%d" */
    SPACE_PATH_SSD_CACHE_ID = 6  /* "ssd_%d" */
} SPACE_PATH_KIND;

/* A request of space_pool_lv_name_to_path (caller's memory). */
typedef struct {
    VEMO_BLOCK *pBlock; /* the super block of a member disk, or NULL */
    const char *szLVName;
    const char *szPoolPath; /* the pool's VG path */
} SPACE_LV_NAME_TO_PATH_REQ;

/* A request of space_pool_lv_name_parse (caller's memory). */
typedef struct {
    const char *szReference;     /* a volume path or a LUN path */
    const char *szPoolPath;      /* the pool's VG path */
    const char *szPreferredName; /* or NULL or empty */
} SPACE_LV_NAME_PARSE_REQ;

/* Appends up to `n` unused names of the kind to `*ppList` (which may
 * move), lowest numbers first. 0 (also when a source cannot be read: the
 * caller counts what was appended), -1 for no list or an unknown kind. */
int space_path_unused_get(int kind, int n, SzList **ppList);

/* Appends up to `n` unused VG paths "/dev/vg%d" counted from `start`. 0 / -1. */
int space_vg_path_unused_get(int start, int n, SzList **ppList);

/* The first unused reuse id into the buffer. 0 / -1. */
int space_reuse_id_unused_get(char *szBuf, int cbBuf);

/* The volume or LUN path an LV name of a pool serves, and its SPACE_TYPE.
 * 0 (nothing written for the pool's reserved LV) / -1. */
int space_pool_lv_name_to_path(const SPACE_LV_NAME_TO_PATH_REQ *pReq, char *szBuf, int cbBuf, int *pType);

/* The LV name for a volume or LUN path in a pool: the recorded one, the
 * preferred one, or the first unused iscsi_N. 0 / -1. */
int space_pool_lv_name_parse(const SPACE_LV_NAME_PARSE_REQ *pReq, char *szBuf, int cbBuf);

/* Unlinks `pSpace` from `*ppList` (by identity) and clears its next; the
 * record, or NULL when it is not in the list. */
SPACE_INFO *space_split_from_list(SPACE_INFO *pSpace, SPACE_INFO **ppList);

#ifdef __cplusplus
}
#endif

#endif
