/* SSD caches: the records of the flash-cache library /lib/libvemoflashcache.so
 * (opened on demand, never unloaded from the process), its loader, the room
 * that main memory leaves for caches, the size of a new cache and the SSD
 * cache space behind a cached volume or LUN.
 *
 * Texts of the library's records are heap texts (malloc) that the record
 * owns; the library releases them with the record.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the library, once opened, is
 * the whole process's. */
#ifndef VEMO_FLASHCACHE_H
#define VEMO_FLASHCACHE_H

#include <stddef.h>
#include <stdint.h>

#include "vemo_space.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_FLASHCACHE_LIB_PATH "/lib/libvemoflashcache.so"

/* One cache of the library's configuration; a configuration is a list of
 * entries linked by next (an entry alone is a configuration of one). */
typedef struct _tag_FLASH_CACHE_ENTRY_ {
    char *szSsdUUID;       /* UUID of the SSD cache space (as space_uuid_get gives it) */
    char *szSsdPath;       /* device path of the SSD cache space */
    char *szRaidUUID;      /* UUID of the RAID of the cached space */
    char *szDevPath;       /* device path of the cached space */
    char *szReference;     /* reference path of the cached space, /volume1 say */
    int64_t createWord[4]; /* passed unchanged at creation; createWord[0] == 1: the
                              cache exists and is loaded, not created */
    char *szName;          /* the cache's name, "ssd_<n>" */
    int64_t reserved10;
    char *szDiskLocations; /* the SSD's disks "<container>-<disk>" joined by "," */
    int64_t reserved12;
    int64_t reserved13;
    int64_t healthy; /* 1 when the SSD cache space's RAID is not crashed */
    struct _tag_FLASH_CACHE_ENTRY_ *next;
} FLASH_CACHE_ENTRY;

/* Kinds of FLASH_CACHE_QUERY. */
#define FLASH_CACHE_QUERY_RAID_UUID 2
#define FLASH_CACHE_QUERY_REFERENCE 5
#define FLASH_CACHE_QUERY_DEVICE 6

/* A query of the library (caller's memory, zeroed). */
typedef struct {
    int32_t kind; /* FLASH_CACHE_QUERY_* */
    int32_t reserved1;
    int32_t reserved2;
    const char *szKey;       /* kinds 2 (a RAID UUID) and 6 (a device) */
    const char *szReference; /* kind 5 */
} FLASH_CACHE_QUERY;

/* A creation request of the library (caller's memory, zeroed). */
typedef struct {
    const char *szSsdPath; /* the SSD device */
    const char *szDevice;  /* the device to cache */
    int32_t reserved;
    uint64_t ullSizeKiB;
    int64_t createWord[4]; /* the entry's creation words */
} FLASH_CACHE_CREATE;

/* The statistics of one cache (the library's record). */
typedef struct {
    char *szName; /* the cache's name: the path of its SSD cache space */
    int64_t reserved1;
    int64_t fastRemove; /* 1: deletion clears fast_remove first and destroys
                           the cache after unloading it */
} FLASH_CACHE_STAT;

/* What space_ssd_cache_info_get looks for (caller's memory); at least one
 * field is given. */
typedef struct {
    const char *szReference;    /* reference path of a cached space */
    const char *szSpacePath;    /* space path of a cached space */
    const char *szSsdSpacePath; /* path of the SSD cache space itself */
} SPACE_SSD_CACHE_QUERY;

/* The address of a library symbol, or NULL. A closed *ppHandle is opened
 * from szLibPath first (lazy binding, never unloaded) and kept there; a
 * caller that resolves several symbols passes the path on the first call
 * only. NULL with 0x0D00 (no handle variable, no symbol name, a closed
 * handle without a path), 0x0900 (not openable) or 0x8000 (no such symbol). */
void *space_flashcache_sym_get(void **ppHandle, const char *szLibPath, const char *szSymbol);
/* Closes a handle of space_flashcache_sym_get; NULL is accepted. */
void space_flashcache_close(void *pHandle);

/* The room (bytes) main memory leaves for new SSD caches and whether a new
 * cache is allowed (1) or not (0). 0, or -1. */
int space_ssd_cache_size_evaluate(uint64_t *pullRoom, int *pAllowed);

/* The records of the SSD cache space the query names into *ppOut. 0, or -1. */
int space_ssd_cache_info_get(const SPACE_SSD_CACHE_QUERY *pQuery, SPACE_INFO **ppOut);

/* The size (KiB) of a new cache of the SSD device for the cached device:
 * the smallest of the cap max_cache_gb, both devices and the memory room;
 * 0 when no cache can be made. */
uint64_t flash_cache_size_get(const char *szSsdPath, const char *szDevPath);

#ifdef __cplusplus
}
#endif

#endif
