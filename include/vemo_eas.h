/* Attribute stream files: AppleDouble version 2 files with the "ATTR"
 * extended-attribute block inside their FinderInfo entry, as kept in
 * <dir>/@eaDir/<name>@VemoEAStream, <dir>/@eaDir/<name>@VemoResource and
 * ._<name> files, read and rewritten on an open descriptor under a whole-file
 * record lock.
 *
 * Layout (every integer big-endian): magic 0x00051607 (0), version
 * 0x00020000 (4), filler (8, 16 bytes), descriptor count 2 (24), the
 * FinderInfo descriptor {9, 50, data start + data length - 50} and the fork
 * descriptor {2, data start + data length, fork length} (26 and 38, 12 bytes
 * each: id, offset, length), FinderInfo (50, 32 bytes), pad (82, 2), "ATTR"
 * (84), debug tag (88), total size (92), data start (96), data length (100),
 * reserved (104, 12 bytes), flags (116, 2), attribute count (118, 2); from
 * 120 the attribute entries {value offset 4, value length 4, flags 2, name
 * length with its NUL 1, name, zero padding to (name length + 14) & ~3};
 * from data start the values in entry order without gaps; then the fork. A
 * FinderInfo length of exactly 32 means no ATTR block and no attributes.
 *
 * There is no read operation: a caller reads a value by reading value
 * length bytes at the entry's value offset. Calling order: VEMOEASOpen,
 * VEMOEASSearch / reads / VEMOEASWrite, VEMOEASClose, then the caller closes
 * the descriptor.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the whole-file record lock
 * (fcntl) excludes other processes only: it is the process's, and closing any
 * descriptor of the file drops it. */
#ifndef VEMO_EAS_H
#define VEMO_EAS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EAS_MAGIC 0x00051607u
#define EAS_VERSION 0x00020000u
#define EAS_ATTR_MAGIC 0x41545452u /* "ATTR" */
#define EAS_HEADER_SIZE 120
#define EAS_FINDERINFO_OFFSET 50
#define EAS_FINDERINFO_SIZE 32
#define EAS_ENTRY_ID_FINDERINFO 9
#define EAS_ENTRY_ID_RESOURCE 2
/* Longest name an entry holds (its length byte counts the NUL). */
#define EAS_NAME_MAX 254

/* Lock types. */
#define EAS_LOCK_READ 0
#define EAS_LOCK_WRITE 1
#define EAS_LOCK_NONE 2

/* Flags of VEMOEASWrite. */
#define EAS_WRITE_OVERWRITE 0x1  /* an existing attribute may be overwritten */
#define EAS_WRITE_MUST_EXIST 0x2 /* the attribute must exist */

typedef struct {
    uint32_t id;
    uint32_t offset;
    uint32_t length;
} EAS_DESCRIPTOR;

/* One attribute. */
typedef struct {
    uint32_t offset; /* file offset of the value */
    uint32_t length; /* value length */
    uint16_t flags;  /* kept as read; 0 for new entries */
    uint8_t nameLen; /* name length including its NUL */
    char *szName;    /* heap copy, owned by the handle */
} EAS_ENTRY;

/* One open stream: the file's first 120 bytes in host order, the entries,
 * the caller's descriptor (never closed by the handle) and the lock held.
 * One heap block from VEMOEASOpen, freed by VEMOEASClose. */
typedef struct {
    uint32_t magic;
    uint32_t version;
    char filler[16];
    uint16_t nDescriptors;
    EAS_DESCRIPTOR desc[2];
    uint8_t finderInfo[EAS_FINDERINFO_SIZE];
    uint8_t pad[2];
    uint32_t attrMagic;
    uint32_t debugTag;
    uint32_t totalSize;
    uint32_t dataStart;
    uint32_t dataLength;
    uint8_t reserved[12];
    uint16_t flags;
    uint16_t nAttrs;
    EAS_ENTRY *entries;
    int fd;
    int nAlloc; /* slots in `entries` (at least nAttrs) */
    int lock;   /* EAS_LOCK_* held */
} EAS_HANDLE;

/* Takes the lock (0 read, 1 write) on the whole file without waiting and
 * reads the stream; an empty file is a new stream (nothing is written until
 * the first write). The stream is checked before it is trusted (magic,
 * version, exactly the two descriptors, "ATTR" when the FinderInfo entry is
 * longer than 32 bytes, data start = 120 + the entry lengths, values packed
 * in entry order inside the data area, data area and fork inside the file,
 * each name's NUL inside its entry); anything else is 0x0A00. A new handle,
 * or NULL (0x0D00, 0x0200, 0x0400 lock held elsewhere, 0x0A00). */
EAS_HANDLE *VEMOEASOpen(int fd, int lockType);

/* Releases the lock and frees the handle (also after a failure). 0, or -1
 * (0x0500) when the lock could not be released. */
int VEMOEASClose(EAS_HANDLE *pHandle);

/* Changes the lock: 0 read, 1 write, 2 release. 0, or -1 (0x0D00, 0x0400,
 * 0x0500). */
int VEMOEASLockSet(EAS_HANDLE *pHandle, int lockType);

/* The number of attributes of the stream on fd (0 for an empty file), or -1. */
int VEMOEASGetCount(int fd);

/* The index of the last entry named exactly `szName`, or -1 (0x2000 none;
 * 0x0D00). */
int VEMOEASSearch(EAS_HANDLE *pHandle, const char *szName);

/* Writes `cbValue` bytes at `position` inside the value of the attribute
 * (new attributes get `position` zero bytes first; a shorter write never
 * shortens a value). Flags: EAS_WRITE_OVERWRITE, EAS_WRITE_MUST_EXIST.
 * Needs the write lock (0x0300). Returns cbValue; 0 when the attribute
 * exists, overwriting is not allowed and cbValue is 0; -1 with errno EEXIST
 * (exists, no overwrite) or ENOENT (missing, must exist), or with 0x0D00
 * (a name above 254 bytes too), 0x0200, 0x0A00, 0x0B00, 0x2A00. A failed
 * write leaves the handle as it was before the call. */
int VEMOEASWrite(EAS_HANDLE *pHandle, const char *szName, const void *pValue, uint32_t cbValue, uint32_t position,
                 int flags);

/* Moves entry `idx` to the last slot and reads the data area into `pBuf`:
 * without its value (blRemove; the entry is then dropped) or with its value
 * at the end. The caller moves the fork, writes the header and the buffer
 * and flushes. 0, or -1 (0x0D00, 0x0100, 0x0200, 0x0A00). */
int VEMOEASUpdateEntry(EAS_HANDLE *pHandle, int idx, void *pBuf, uint32_t cbBuf, int blRemove);

/* Adds `nSlots` zeroed entry slots (0 means 5). 0, or -1 (0x0200). */
int VEMOEASAllocEntry(EAS_HANDLE *pHandle, int nSlots);

/* Writes the 120 header bytes (FinderInfo descriptor first) and the entry
 * table, leaving the descriptor at data start. 0, or -1 (0x0B00). */
int VEMOEASWriteHeader(EAS_HANDLE *pHandle);

/* fsync of the descriptor. 0, or -1 (0x2A00). */
int VEMOEASFlush(EAS_HANDLE *pHandle);

/* Index (0 or 1) of the FinderInfo descriptor, or -1. */
int VEMOEASGetFinderInfoIndex(EAS_HANDLE *pHandle);

/* Moves `cbFork` bytes of fork from `oldOffset` to `newOffset` in place, in
 * chunks of at most 16 KiB; the file is extended as needed, never
 * shortened. 0, or -1. */
int VEMOEASMoveRFork(EAS_HANDLE *pHandle, uint32_t newOffset, uint32_t oldOffset, uint32_t cbFork);

/* Copies every attribute of the stream on srcFd into the stream on dstFd
 * (read lock on the source, write lock on the destination); attributes the
 * destination has are not overwritten. 0, or -1 minus the number of
 * attributes that failed (-1 alone when a stream cannot be opened). */
int VEMOEASWriteToFd(int srcFd, int dstFd);

#ifdef __cplusplus
}
#endif

#endif
