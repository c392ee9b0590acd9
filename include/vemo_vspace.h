/* Virtual-space layers: the block-device layers stacked on a storage space
 * (HA replication, snapshot origin, SSD flash cache, from the bottom up),
 * the table of their operations, the layer status file that records which
 * layers each space carries, and the generic layer operations.
 *
 * Layer status file /tmp/vspace_layer.status (copy in
 * /etc/space/vspace_layer.conf), one line per space with layers:
 *     <space UUID>="SPACE:<dev>,HA:<dev>,SNAPSHOT_ORG:<dev>,FCACHE:<dev>,REFERENCE:<path>"
 * items in that order, each only when present; an item splits at its first
 * colon, so values may hold colons but never commas. Every reader and writer
 * serialises on the lock file /tmp/vspace_layer.lock.
 *
 * The layer hash (SzHash) is the in-memory form of one line: SPACE,
 * REFERENCE, one item per present layer and, for a line read from the file,
 * UUID holding the line's key.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); processes as said above. */
#ifndef VEMO_VSPACE_H
#define VEMO_VSPACE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "vemo_space.h"
#include "vlibc_szhash.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VSPACE_LAYER_STATUS_FILE "/tmp/vspace_layer.status"
#define VSPACE_LAYER_CONF_FILE "/etc/space/vspace_layer.conf"
#define VSPACE_LAYER_LOCK_FILE "/tmp/vspace_layer.lock"

/* Item names of the layer hash that are not layers. */
#define VSPACE_ITEM_SPACE "SPACE"
#define VSPACE_ITEM_REFERENCE "REFERENCE"
#define VSPACE_ITEM_UUID "UUID"

/* Size of the device buffers the layer slots write. */
#define VSPACE_DEVICE_SIZE 128

/* The layer kinds, one bit each; a mask tells the layers of a space. */
typedef enum { VSPACE_LAYER_FCACHE = 0x1, VSPACE_LAYER_SNAPSHOT_ORG = 0x2, VSPACE_LAYER_HA = 0x4 } VSPACE_LAYER_TYPE;

/* Layer type argument meaning every kind. */
#define VSPACE_LAYER_ALL 7

/* Layer action codes of virtual_space_can_do. */
#define VSPACE_ACTION_CREATE 0
#define VSPACE_ACTION_DELETE 1
#define VSPACE_ACTION_LOAD 2
#define VSPACE_ACTION_UNLOAD 3
#define VSPACE_ACTION_RESIZE 11
#define VSPACE_ACTION_CHANGE 12

/* Change flags. */
#define VSPACE_CHANGE_REFERENCE 0x1
#define VSPACE_CHANGE_UUID 0x2

/* The three words handed to a layer slot (caller's memory). What each word
 * holds depends on the slot:
 *   Create, Load  {device beneath (char *), space (SPACE_INFO *), configuration entry or NULL}
 *   Delete        {layer device (char *), space, device beneath (char *)}
 *   UnLoad        {layer device (char *), space, NULL}
 *   Resize        {space, device beneath (char *), NULL}
 *   ConfSearch    {space, configuration, NULL}
 *   IsAlive       as the implementation documents it */
typedef struct {
    void *word[3];
} VSPACE_LAYER_ARGS;

/* Record of a Change slot. */
typedef struct {
    int32_t flags; /* VSPACE_CHANGE_* */
    SPACE_INFO *pSpace;
    const char *szCurrentUUID;
    const char *szNewUUID;
    const char *szNewReference;
} VSPACE_LAYER_CHANGE;

/* Record of a CanDo slot. */
typedef struct {
    int32_t spaceType; /* SPACE_TYPE of the space */
    void *pConfEntry;  /* the space's configuration entry, or NULL */
    int32_t action;
    int32_t flag; /* 1 when the action is the creation, else 0 */
} VSPACE_LAYER_CANDO;

/* One row of the layer table. Every slot returns a signed int, negative on
 * failure unless said otherwise; a slot may be empty (NULL). */
typedef struct {
    int32_t type;       /* VSPACE_LAYER_TYPE bit; 0 ends the table */
    const char *szName; /* the layer's item name in the status file */
    /* Builds the layer on the device beneath; writes the device it exposes (128 bytes). */
    int (*Create)(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
    /* Destroys the layer for good. */
    int (*Delete)(const VSPACE_LAYER_ARGS *pArgs);
    /* Activates an existing layer again; writes its device (128 bytes). */
    int (*Load)(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
    /* Deactivates the layer, keeping what Load needs. */
    int (*UnLoad)(const VSPACE_LAYER_ARGS *pArgs);
    /* Brings the layer's own records up to date after a UUID or reference change. */
    int (*Change)(const VSPACE_LAYER_CHANGE *pChange);
    /* Follows a grown device beneath. */
    int (*Resize)(const VSPACE_LAYER_ARGS *pArgs);
    /* Sets *pAlive to 1 when the layer is active. */
    int (*IsAlive)(const VSPACE_LAYER_ARGS *pArgs, int *pAlive);
    /* Prepares the layer kind for spaces of that type. */
    int (*Init)(int spaceType);
    /* Non-zero when the action is allowed. */
    int (*CanDo)(const VSPACE_LAYER_CANDO *pReq);
    /* Non-zero when the box supports the layer kind. */
    int (*IsSupport)(void);
    /* Non-zero when the configuration holds an entry for the space; the entry goes to *ppEntry. */
    int (*ConfSearch)(const VSPACE_LAYER_ARGS *pArgs, void **ppEntry);
    /* A new configuration of the layer kind, or NULL. */
    void *(*ConfGet)(void);
    /* Releases a configuration of ConfGet. */
    void (*ConfFree)(void *pConf);
    /* Returns 1. */
    int (*Extra)(void);
} VSPACE_LAYER_IMPL;

/* One item of a parsed entry; one heap block per item (its texts inside). */
typedef struct _tag_VSPACE_LAYER_ITEM_ {
    int32_t type; /* the layer bit of the row of that name, -1 for other names */
    char *szName;
    char *szValue;
    struct _tag_VSPACE_LAYER_ITEM_ *next;
} VSPACE_LAYER_ITEM;

/* Query of virtual_space_layer_get: a key or a space path. */
typedef struct {
    const char *szKey;
    const char *szSpacePath;
} VSPACE_LAYER_QUERY;

/* Query of virtual_space_layer_path_get: the REFERENCE item (when given)
 * or else the SPACE item of the line is compared. */
typedef struct {
    const char *szReference;
    const char *szSpacePath;
} VSPACE_LAYER_PATH_QUERY;

/* ---- Lock and status file ------------------------------------------------ */

/* Takes the layer lock with a flock operation (LOCK_SH or LOCK_EX), trying
 * 201 times 50 ms apart; the open lock file goes to *ppHolder. 0, or -1. */
int virtual_space_layer_lock(int operation, FILE **ppHolder);
/* Releases and clears the holder; NULL or an empty holder is a no-op. */
void virtual_space_layer_unlock(FILE **ppHolder);
/* The status file opened with the fopen mode under the exclusive lock, or
 * NULL (0x0900, lock released). */
FILE *virtual_space_layer_open(FILE **ppHolder, const char *szMode);
/* Closes the file (refreshing the copy when it was open for writing) and
 * releases the holder; either may be NULL. */
void virtual_space_layer_close(FILE *fp, FILE **ppHolder);
/* Copies the status file to /etc/space/vspace_layer.conf. 0, or -1 when
 * the copy cannot be started (a failing copy still gives 0). */
int virtual_space_layer_conf_save(void);

/* Reads the line of the query's key, or the first line whose SPACE is the
 * query's space path, from szFile into the hash (which also receives UUID =
 * the line's key) and the item list. 0, or -1 (0x2000 no line). */
int virtual_space_layer_get(const char *szFile, const VSPACE_LAYER_QUERY *pQuery, SzHash **ppHash,
                            VSPACE_LAYER_ITEM **ppItems);
/* Records the hash under the key (a hash without layers removes the key's
 * line) and refreshes the copy. 0, or -1. */
int virtual_space_layer_set(const char *szKey, const SzHash *pHash);
/* Removes the key's lines, or the status file itself for a NULL key; with
 * blArchive the copy is refreshed. 0, or -1. */
int virtual_space_layer_delete(const char *szKey, int blArchive);
/* Empties the hash and sets REFERENCE and SPACE from the space. 0, or -1. */
int virtual_space_layer_init(const SPACE_INFO *pSpace, SzHash **ppHash);
/* The mask of the layers the space carries (items present and not empty). 0, or -1. */
int virtual_space_layer_num_get(const SPACE_INFO *pSpace, int *pMask);
/* The device of the layer for the space of the query. 0, or -1 (0x2000 the
 * line has no such layer, 0x0600 no line matches, 0x8100 file not
 * openable, 0x2A00 a line does not parse). */
int virtual_space_layer_path_get(int layerType, const VSPACE_LAYER_PATH_QUERY *pQuery, char *szBuf, size_t cbBuf);
/* SPACE of the first line holding an item whose value is szValue (a layer
 * device, say). 0, or -1 (0x0600 none). */
int virtual_space_layer_spacepath_get(const char *szValue, char *szBuf, size_t cbBuf);
/* Parses an entry into the hash (when given) and an item list (handed out
 * when asked for). 0, or -1. */
int virtual_space_layer_entry_parse(const char *szEntry, SzHash **ppHash, VSPACE_LAYER_ITEM **ppItems);
/* Frees the items and clears the pointer. */
void virtual_space_layer_entry_free(VSPACE_LAYER_ITEM **ppItems);
/* The entry text of the hash (heap; free() it), or NULL. */
char *virtual_space_layer_entry_tostr(const SzHash *pHash);
/* Fills the snapshot-origin and top layer devices of the space from its
 * line (both empty when it has none). 0, or -1. */
int virtual_space_info_check(SPACE_INFO *pSpace);

/* ---- Table lookups --------------------------------------------------------- */

const VSPACE_LAYER_IMPL *virtual_space_impl_find(int type);
const char *virtual_space_impl_name_get(int type);
void *virtual_space_impl_conf_get(int type);
/* The entry ConfSearch writes for args {space, configuration}, or NULL. */
void *virtual_space_impl_conf_search(int type, const VSPACE_LAYER_ARGS *pArgs);
/* NULL once the row's ConfFree released it (NULL in, NULL out); the
 * configuration itself when there is no row or no ConfFree. */
void *virtual_space_impl_conf_free(int type, void *pConf);
/* The device beneath the layer of `type` in the hash. 0, or -1. */
int virtual_space_impl_under_path_get(int type, const SzHash *pHash, char *szBuf, size_t cbBuf);
/* The device of the topmost layer present (nothing written when none). 0, or -1. */
int virtual_space_impl_top_path_get(const SzHash *pHash, char *szBuf, size_t cbBuf);
/* The device of the layer of `type`. 0, or -1 when absent or unknown. */
int virtual_space_impl_path_get(const SzHash *pHash, int type, char *szBuf, size_t cbBuf);
/* Writes the top layer and snapshot-origin devices of the hash into the space. 0, or -1. */
int virtual_space_impl_info_fill(const SzHash *pHash, SPACE_INFO *pSpace);
/* 1 unless a layer of the mask has no Resize slot. */
int virtual_space_impl_resize_supported(int mask);

/* ---- Layer operations ------------------------------------------------------ */

/* The record handed to the notification function of a change. */
typedef struct {
    int32_t code;
    int32_t reserved1;
    int32_t reserved2;
} VSPACE_CHANGE_NOTICE;

/* A change request of virtual_space_change_all (caller's memory). */
typedef struct {
    int32_t flags; /* VSPACE_CHANGE_REFERENCE and/or VSPACE_CHANGE_UUID */
    SPACE_INFO *pSpace;
    const char *szNewReference;                          /* with VSPACE_CHANGE_REFERENCE */
    const char *szNewUUID;                               /* with VSPACE_CHANGE_UUID */
    void (*Notify)(const VSPACE_CHANGE_NOTICE *pNotice); /* or NULL */
} VSPACE_CHANGE_REQUEST;

/* One configuration of virtual_space_conf_enum; the list ends with {0, NULL}. */
typedef struct {
    int32_t type;
    void *pConf;
} VSPACE_LAYER_CONF;

/* The space's UUID (heap; free() it) and its layer hash (an existing one is
 * emptied). 0, or -1. Released with virtual_space_common_input_free. */
int virtual_space_common_input_get(const SPACE_INFO *pSpace, char **pszUUID, SzHash **ppHash);
void virtual_space_common_input_free(char *szUUID, SzHash *pHash);
/* 1 when the layer action is allowed on the space, 0 when not (the code
 * tells why), -1 for a NULL space; *pOut (when given) as the action says. */
int virtual_space_can_do(const SPACE_INFO *pSpace, int action, int layerType, int *pOut);
/* Puts a layer on the space; the new top device goes to szTopDevice. 0, or -1. */
int virtual_space_create(SPACE_INFO *pSpace, int layerType, void *pConfEntry, char *szTopDevice, size_t cbTopDevice);
/* Takes a layer off the space; the new top device goes to szTopDevice. 0, or -1. */
int virtual_space_delete(SPACE_INFO *pSpace, int layerType, char *szTopDevice, size_t cbTopDevice);
/* Deletes every layer of the space; the space device goes to szDevice. 0, or -1. */
int virtual_space_delete_all(SPACE_INFO *pSpace, char *szDevice, size_t cbDevice);
/* Brings the layers and their records up to date after the space's
 * reference path or UUID changed. 0, or -1. */
int virtual_space_change_all(const VSPACE_CHANGE_REQUEST *pRequest);
/* Every layer kind's configuration, one per row in row order. The number of
 * rows, or -1. Released with virtual_space_conf_free. */
int virtual_space_conf_enum(VSPACE_LAYER_CONF **ppList);
void virtual_space_conf_free(VSPACE_LAYER_CONF *pList);

/* Layer drivers over the table. Devices out are at most cbDevice bytes. */
int virtual_space_impl_create(int type, const char *szUnder, SPACE_INFO *pSpace, void *pConfEntry, SzHash **ppHash,
                              char *szDevice, size_t cbDevice);
int virtual_space_impl_load(int type, SPACE_INFO *pSpace, const char *szUnder, void *pConfEntry, SzHash **ppHash,
                            char *szDevice, size_t cbDevice);
int virtual_space_impl_load_or_create(const VSPACE_LAYER_IMPL *pRow, const char *szUnder, SPACE_INFO *pSpace,
                                      void *pConf, SzHash **ppHash, char *szDevice, size_t cbDevice);
/* Unloads the layers above `type` top down. mode 1 (creation): the device
 * beneath a new layer of the type; mode 2 (deletion): the type's own device. */
int virtual_space_impl_unload_above(const char *szUUID, SPACE_INFO *pSpace, int type, const SzHash *pHash, int mode,
                                    char *szDevice, size_t cbDevice);
int virtual_space_impl_unload(int type, const char *szLayerDevice, SPACE_INFO *pSpace, SzHash **ppHash, char *szDevice,
                              size_t cbDevice);
int virtual_space_impl_unload_checked(const VSPACE_LAYER_IMPL *pRow, const char *szLayerDevice, SPACE_INFO *pSpace,
                                      SzHash **ppHash);
int virtual_space_impl_delete(int type, const char *szLayerDevice, SPACE_INFO *pSpace, SzHash **ppHash, char *szDevice,
                              size_t cbDevice);
/* Loads the layers above `type` bottom up on szUnder; the final device out. */
int virtual_space_impl_reload_above(int type, const char *szUnder, const char *szUUID, SPACE_INFO *pSpace,
                                    const SzHash *pHash, char *szDevice, size_t cbDevice);
int virtual_space_impl_resize(SPACE_INFO *pSpace, int mask, const SzHash *pHash, char *szDevice, size_t cbDevice);
int virtual_space_impl_change(SPACE_INFO *pSpace, int flags, const char *szNewReference, const char *szCurrentUUID,
                              const char *szNewUUID, int mask);
int virtual_space_impl_unload_all(SPACE_INFO *pSpace, SzHash **ppHash, char *szDevice, size_t cbDevice, int *pMask);
int virtual_space_impl_stage_check(int stage, int a, int b, int *pMark, int *pOut);
int virtual_space_impl_save_and_fill(const char *szUUID, const SzHash *pHash, SPACE_INFO *pSpace, char *szTopDevice,
                                     size_t cbTopDevice);

#ifdef __cplusplus
}
#endif

#endif
