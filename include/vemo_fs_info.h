/* Mounted file systems: mount points, their type, device, size and free
 * space; file-system types from super blocks; the device behind a volume
 * path; progress of mkfs and resize2fs; and three directory helpers. Mount
 * entries of type "aufs" are ignored.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_FS_INFO_H
#define VEMO_FS_INFO_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* File-system type codes; masks use the bit 1 << code. */
typedef enum {
    FS_TYPE_UNKNOWN = -1,
    FS_TYPE_REISERFS = 0,
    FS_TYPE_VFAT = 1,
    FS_TYPE_EXT3 = 2,
    FS_TYPE_EXT4 = 3,
    FS_TYPE_NTFS = 4,
    FS_TYPE_CIFS = 5,
    FS_TYPE_HFSPLUS = 6,
    FS_TYPE_ISO9660 = 7,
    FS_TYPE_UDF = 8
} FS_TYPE;

#define FS_TYPE_BIT(code) (1 << (code))
#define FS_TYPE_NAME_COUNT 9
#define FS_TYPE_NAME_SIZE 10

/* The type names in code order ("reiserfs", "vfat", "ext3", "ext4", "ntfs",
 * "cifs", "hfsplus", "iso9660", "udf"). */
extern const char gszFSTypeName[FS_TYPE_NAME_COUNT][FS_TYPE_NAME_SIZE];

/* One mounted file system; one heap block freed with FSInfoFree. */
typedef struct {
    char szPath[256];                /* the mount point as the caller named it */
    char szDevice[256];              /* the device as the mount table names it */
    unsigned long long ullAvailable; /* bytes available to ordinary users */
    unsigned long long ullTotal;     /* bytes of the file system */
    int rwStatus;                    /* 1 read-write, 2 read-only */
    int fsType;                      /* FS_TYPE code (3 for "ext4" mounts) */
} FS_INFO;

#define FS_RW_STATUS_RW 1
#define FS_RW_STATUS_RO 2

/* Optional filter of fs_path_enum. */
typedef struct {
    const char *szPathPrefix; /* mount points must begin with it; NULL: any */
    int rwFlags;              /* FS_PATH_FILTER_RW | FS_PATH_FILTER_RO; 0: both */
} FS_PATH_FILTER;

#define FS_PATH_FILTER_RW 1
#define FS_PATH_FILTER_RO 2

/* Fills `*pppInfo` with a heap array parallel to `pList` (entry i belongs
 * to item i; NULL when that mount point is not mounted or of an unknown
 * type). The caller frees each record with FSInfoFree and the array with
 * free(). The number of records made, or -1 (`*pppInfo` NULL). */
int FSInfoGetAll(const SzList *pList, FS_INFO ***pppInfo);

/* FSInfoGetAll for one mount point: above 0 with `*ppInfo` set when it is
 * mounted with a known type, 0 when not, -1 on failure. */
int FSInfoGet(const char *szPath, FS_INFO **ppInfo);

/* Frees a record; NULL accepted. */
void FSInfoFree(FS_INFO *pInfo);

/* Pushes the mount points, in mount-table order, that pass `pFilter`
 * (NULL: all) onto `*ppList`. 0 / -1. */
int fs_path_enum(const FS_PATH_FILTER *pFilter, SzList **ppList);

/* Bytes available to users on the file system holding the path; 0 on any
 * failure. */
uint64_t fs_get_fs_avail_size(const char *szPath);

/* 1 when a mount point lies at the path or anywhere below it, 0 when none
 * does, -1 on failure. */
int fs_has_mount_point(const char *szPath);

/* The FS_TYPE of the file system holding the path (ext4 reports 2). With
 * `blUseCwd`, a NULL or missing path asks the current directory instead.
 * -1 on failure or for unknown types. */
int VEMOGetFSType(const char *szPath, int blUseCwd);

/* The code of a type name ("ext4" -> 3), or -1 (logged). */
int fs_get_fs_id_by_name(const char *szName);

/* The bit of a type name ("cifs" -> 0x20), or 0. */
int fs_type_name_to_bit(const char *szName);

/* The type from the device's super block: 6 HFS+/HFSX, 3 ext4 (extents),
 * 2 ext2/3, else -1 (0xD900; 0x0D00, 0x0900, 0x2A00, 0x0A00 on failures). */
int fs_super_block_type_get(const char *szDevPath);

/* 1 when the device carries the system's reiserfs tag "VeMoRs2Fs", else 0. */
int fs_rs2fs_check(const char *szDevPath);

/* 2 (ext3) or 3 (ext4) from the device's super block, else -1. */
int fs_get_ext_type(const char *szDevPath);

/* fs_get_ext_type of the device mounted at a volume path. */
int fs_get_ext_type_by_path(const char *szFSPath);

/* The device mounted at the volume (/volume...) holding the path, the
 * deepest such mount point winning; a path beginning "/dev/" is copied.
 * 0 / -1. */
int fs_vol_path_to_dev_path(const char *szVolPath, char *szDevPath, size_t cbDevPath);

/* Blocks done and total of a running mkfs of the device. 0 / -1. */
int fs_mkfs_status_get(const char *szDevPath, uint64_t *pDone, uint64_t *pTotal);

/* The percentage of a running resize2fs of the device (one run by root);
 * waits while it runs for its progress file to hold a percentage, at most
 * about 10 seconds. 0; -1 when none runs (after about 4 seconds), when no
 * percentage came in time, or for bad arguments. */
int fs_expand_progress(const char *szDevPath, float *pPercent);

/* Creates the directory and its missing parents. `blReplace` replaces a
 * non-directory in the way; uid and gid (uid_t)-1 / (gid_t)-1 keep the
 * default owner; mode (mode_t)-1 means 0777 under the umask, any other mode
 * is used exactly. Symbolic links in the path are refused. `*pszEnd`, when
 * given, points into `szPath`: at its end on success, at the end of the
 * failing prefix on failure. 0 / -1 (error state set). */
int fs_mkdir_p(const char *szPath, char **pszEnd, int blReplace, uid_t uid, gid_t gid, mode_t mode);

/* Total bytes of the regular files in the tree below an absolute directory
 * (names beginning '.' not counted, links not followed). 0 on failure. */
uint64_t fs_get_full_dir_size(const char *szDir);

/* Unmounts the cifs, iso9660 and udf mounts (bits of `fsMask`) at the path,
 * and with `blRecursive` also below it. 0 / -1. */
int fs_iso_remote_unmount(const char *szPath, int fsMask, int blRecursive);

#ifdef __cplusplus
}
#endif

#endif
