/* The pool meta area: a flat key/value store of fixed-size records in the
 * logical volume vemo_vg_reserved_area of a storage pool's volume group.
 *
 * Layout from offset 0: magic (64 bytes), version (4, big-endian, only 1),
 * live record count (4, big-endian), then slots of 2048 bytes from offset
 * 72: a key field and a value field of 1024 bytes each, NUL-padded. A slot
 * whose key is "@deleted" is free.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_POOL_META_H
#define VEMO_POOL_META_H

#include <stdint.h>

#include "vlibc_szhash.h"

#ifdef __cplusplus
extern "C" {
#endif

#define POOL_META_MAGIC "VEMOTRIX_POOL_META_SUPER_BLOCK"
#define POOL_META_LV_NAME "vemo_vg_reserved_area"
#define POOL_META_VERSION 1
#define POOL_META_HEADER_SIZE 72
#define POOL_META_FIELD_SIZE 1024
#define POOL_META_SLOT_SIZE (2 * POOL_META_FIELD_SIZE)
#define POOL_META_DELETED_KEY "@deleted"

typedef struct {
    char szMagic[64];
    uint32_t version;
    uint32_t count; /* live records */
} POOL_META_HEADER;

/* Caller's record, zeroed before use; one open serves one operation. */
typedef struct {
    int32_t fd; /* -1 when closed */
    char szName[260];
    POOL_META_HEADER header;
} POOL_META_HANDLE;

/* The operations of one version of the area, in slot order. */
typedef struct {
    int (*insert)(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
    int (*value_get)(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf);
    int (*key_get)(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf);
    int (*update)(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
    int (*remove)(POOL_META_HANDLE *pHandle, const char *szKey);
    int (*enumerate)(POOL_META_HANDLE *pHandle, SzHash **ppHash);
} POOL_META_OPERATORS;

/* A lookup of space_pool_meta_get: a key asks for its value, else a value
 * asks for its key. */
typedef struct {
    const char *szKey;
    const char *szValue;
} POOL_META_QUERY;

/* Opens "<VG path>/vemo_vg_reserved_area" with `flags` (O_RDONLY, O_RDWR),
 * checks its header and copies the version's operations out. 0, or -1 with
 * the handle closed. */
int space_pool_meta_open(const char *szVGPath, int flags, POOL_META_HANDLE *pHandle, POOL_META_OPERATORS *pOps);
void space_pool_meta_close(POOL_META_HANDLE *pHandle);
/* The header at the descriptor's position; 0 or -1. */
int space_pool_meta_header_read(int fd, POOL_META_HEADER *pHeader);
/* Writes the handle's header at the descriptor's position; 0 or -1. */
int space_pool_meta_header_set(POOL_META_HANDLE *pHandle);

/* The operations of version 1; each starts at the position the open left.
 * insert: 0, -1 (0x2100 when the key exists). value_get / key_get: 1 and
 * the text (cut to the buffer), 0 absent, -1. update / remove: 1 done, 0
 * absent, -1. enumerate: every live record into the caller's hash; 0, -1. */
int space_pool_meta_op_insert(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
int space_pool_meta_op_value_get(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf);
int space_pool_meta_op_key_get(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf);
int space_pool_meta_op_update(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
int space_pool_meta_op_delete(POOL_META_HANDLE *pHandle, const char *szKey);
int space_pool_meta_op_enum(POOL_META_HANDLE *pHandle, SzHash **ppHash);

/* Every live record of a pool's area into `*ppHash` (which must exist).
 * 0 or -1. */
int space_pool_meta_enum(const char *szVGPath, SzHash **ppHash);
/* One lookup; 0 whether or not a record was found (the buffer is written
 * only when one was), -1 on error. */
int space_pool_meta_get(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf);
/* Frees the record of a key; 0 whether or not it existed, -1 on error. */
int space_pool_meta_delete(const char *szVGPath, const char *szKey);

#ifdef __cplusplus
}
#endif

#endif
