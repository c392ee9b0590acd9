/* Berkeley DB wrapper: B-tree files through the library's 1.85 interface,
 * with a cursor type per handle, growing buffers for keys and values, every
 * stored value scrambled, and bookkeeping records whose keys begin with '#'
 * ("#VEMO@SYNC@TIME", "#VEMO@SYNC@TIME@<path>", "#VEMO@DEPRECATED" ...).
 *
 * The files are caches that their owners rebuild from their source files: a
 * file that does not open as a B-tree is removed (when it is a regular file)
 * so that the owner can rebuild it.
 *
 * Also here: the packed images of SzList kept as database values.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); Berkeley DB 1.85 takes no
 * locks, so a file is written by one process at a time (the owners rebuild
 * beside and rename), and the scrambler's keys are read once per process. */
#ifndef VLIBC_BDB_H
#define VLIBC_BDB_H

#include <stddef.h>
#include <stdint.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cursor types of VLIBCBdbCursorGet. */
typedef enum {
    BDB_CURSOR_AT_KEY = 1, /* the smallest key not below the given key */
    BDB_CURSOR_FIRST = 2,
    BDB_CURSOR_LAST = 3,
    BDB_CURSOR_NEXT = 4,
    BDB_CURSOR_PREV = 5
} BdbCursorType;

/* One open B-tree file; made by VLIBCBdbOpen, freed by VLIBCBdbClose. */
typedef struct BdbHandle {
    void *db;       /* the library's database handle */
    int cursorType; /* BdbCursorType of the next VLIBCBdbCursorGet; 4 after open */
} BdbHandle;

/* A record descriptor: the same layout as the library's DBT. */
typedef struct BdbDbt {
    void *data;
    size_t size;
} BdbDbt;

/* The bookkeeping keys. */
#define BDB_KEY_SYNC_TIME "#VEMO@SYNC@TIME"         /* stored without its NUL */
#define BDB_KEY_FILE_SYNC_TIME "#VEMO@SYNC@TIME@%s" /* stored with its NUL */
#define BDB_KEY_DEPRECATED "#VEMO@DEPRECATED"       /* stored with its NUL */

/* Opens szPath with open(2) flags (O_RDONLY, O_RDWR, O_CREAT ...); with
 * `duplicates` 1 the B-tree keeps duplicate keys. New files get mode 0644.
 * A new handle, or NULL: 0x0D00, 0x0200, 0x0300 permission, 0x0700 missing,
 * 0x2900 no space, 0xB100 not a database (the file has been removed), else
 * 0x0900. */
BdbHandle *VLIBCBdbOpen(const char *szPath, int flags, int duplicates);
/* Closes and frees the handle. 0; -1 when the close failed (0x6C00, 0xA700,
 * 0x2900, 0x8400, 0x0B00; the handle is freed all the same) or for NULL
 * (0x0D00). */
int VLIBCBdbClose(BdbHandle *pDb);

/* The value of the key, unscrambled, into the growing buffer *ppData of
 * *pcbData bytes (allocated or grown as needed; *pcbData receives the value's
 * size; the caller frees it with VLIBCBdbDataFree). 0, or -1 (0x0D00,
 * 0x2000 absent, 0x6C00, 0xA700, 0xB200). */
int VLIBCBdbGet(BdbHandle *pDb, const void *pKey, size_t cbKey, void **ppData, size_t *pcbData);
/* Stores the value scrambled. A key that begins with '#' replaces every
 * record of that key; other keys add a record in a duplicates B-tree.
 * 0, or -1 (0x0D00, 0x6C00, 0xA700, 0x2900, 0xB300). */
int VLIBCBdbSet(BdbHandle *pDb, const void *pKey, size_t cbKey, const void *pData, size_t cbData);
/* Deletes every record of the key. 0, or -1 (0x2000 absent, 0xA700, 0x6C00,
 * 0x2900, 0xB400). */
int VLIBCBdbDelete(BdbHandle *pDb, const void *pKey, size_t cbKey);

/* Whether the file the handle reads is a sound B-tree: a file carrying the
 * wrapper's clean mark that still matches its size and modification time is
 * taken as it is (the mark is set when this wrapper closes a file it changed,
 * and when a file passes this check); any other is checked with the
 * library's verify, which reads the whole file. Run it before reading a file
 * that may have been damaged: the library can loop for ever in a damaged
 * tree. 0 sound, or -1: 0xB100 damaged (logged with the file and the
 * library's first complaint), 0x0900 or 0x0200 when it cannot be checked,
 * 0x0D00. */
int VLIBCBdbVerify(BdbHandle *pDb);

/* Sets the cursor type (1 to 5). 0, or -1 (0x0D00). */
int VLIBCBdbCursorSetType(BdbHandle *pDb, int type);
/* Reads the record the cursor type names into the growing buffers (with
 * type 1 the key buffer holds the key to look for, *pcbKey its size); with
 * `skipSpecial` 1 records whose key begins with '#' are passed over.
 * 0, or -1 (0xB500 at the end; 0x0D00, 0x6C00, 0xA700, 0xB200). */
int VLIBCBdbCursorGet(BdbHandle *pDb, int skipSpecial, void **ppKey, size_t *pcbKey, void **ppData, size_t *pcbData);
/* Frees a buffer of VLIBCBdbGet or VLIBCBdbCursorGet; NULL is accepted. */
void VLIBCBdbDataFree(void *pData);

/* Points the descriptor at data of cbData bytes. 0, or -1 (0x0D00). */
int VLIBCBdbDbtSet(BdbDbt *pDbt, const void *pData, size_t cbData);
/* Copies the descriptor's bytes into the growing buffer (unscrambled with
 * `decode` non-zero); *pcbData receives their size. 0, or -1. */
int VLIBCBdbDbtCopyout(const BdbDbt *pDbt, void **ppData, size_t *pcbData, int decode);
/* Scrambles (or, the scrambler being its own inverse, unscrambles) the
 * descriptor's bytes into ppData of *pcbData bytes; *pcbData receives their
 * size. 0, or -1 (0x0D00; 0x0100 when ppData is too small). */
int VLIBCBdbDbtEncode(const BdbDbt *pDbt, void *ppData, size_t *pcbData);

/* "#VEMO@SYNC@TIME": the time of the last rebuild, a 32-bit integer. */
int VLIBCBdbConfSyncTimeSet(BdbHandle *pDb, int time);
/* Reads it into *pTime. 0, or -1 (0x2000 absent, 0x4000 not a 4-byte value). */
int VLIBCBdbConfSyncTimeGet(BdbHandle *pDb, int *pTime);
/* 1 when the stored sync time differs from `time`, 0 when equal, -1 when it
 * cannot be read (also when absent: 0x2000). */
int VLIBCBdbIsNeedToRebuild(BdbHandle *pDb, int time);
/* "#VEMO@SYNC@TIME@<path>": the modification time of szFileName now.
 * 0, or -1 (0x0D00, 0x0100 path longer than 239 characters, 0x2700). */
int VLIBCBdbFileSyncTimeSet(BdbHandle *pDb, const char *szFileName);
/* "#VEMO@DEPRECATED": a 32-bit flag. */
int VLIBCBdbDeprecatedSet(BdbHandle *pDb, int flag);
/* The stored flag, or -1 when it cannot be read. */
int VLIBCBdbDeprecatedGet(BdbHandle *pDb);

/* Packed list images: the list block with every field and offset stored as
 * a 32-bit little-endian number, the same bytes on every target.
 *
 * A new heap image of the list (cbImage must be the list's cbTotal), or
 * NULL (0x0D00, 0x4000 a damaged list, 0x0200). Freed with free(). */
void *VLIBCListDBPack(const SzList *pList, size_t cbImage);
/* A new list made from an image of cbImage bytes, or NULL (0x0D00 NULL or
 * empty; 0x4000 when the header, item count, offsets or terminators do not
 * fit the image; 0x0200). Freed with VLIBCSzListFree. */
SzList *VLIBCListDBUnpack(const void *pImage, size_t cbImage);
/* Stores the packed list under the upper-cased name with its NUL (with
 * `special` non-zero, '#' before it: a bookkeeping record). 0, or -1. */
int VLIBCListDBSetEx(BdbHandle *pDb, const char *szName, const SzList *pList, int special);
/* VLIBCListDBSetEx with the special flag. */
int VLIBCListDBSet(BdbHandle *pDb, const char *szName, const SzList *pList);

#ifdef __cplusplus
}
#endif

#endif
