/* Extended stat: the ordinary stat fields plus a creation time and the SMB
 * attribute word, by path, by descriptor or of a link itself, optionally
 * looking the path up without regard to case; and setting access,
 * modification and creation times together.
 *
 * A file system that keeps no creation time reports the earliest of the
 * file's access, modification and change times instead.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VLIBC_STAT_H
#define VLIBC_STAT_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Request flags of the stat functions (OR-ed). */
#define VEMOST_STAT 0x1               /* fill the ordinary stat fields */
#define VEMOST_EXTRA 0x2              /* fill the three further words */
#define VEMOST_CRTIME 0x8             /* fill the creation time */
#define VEMOST_IS_CASELESS 0x10000000 /* look the path up without regard to case */

/* The SMB attribute word (st_smbattr, filled with VEMOST_EXTRA). */
#define VEMO_SMB_ARCHIVE 0x2
#define VEMO_SMB_HIDDEN 0x4
#define VEMO_SMB_SYSTEM 0x8

/* Flags of VLIBCFileUTime. */
#define VEMO_UTIME_ATIME_MTIME 0x1 /* set access and modification times */
#define VEMO_UTIME_CRTIME 0x2      /* set the creation time */
#define VEMO_UTIME_LOG 0x2000      /* log failures */

/* A time of the extended stat record: seconds and nanoseconds in 32-bit
 * fields, as the storage kernel's 32-bit record holds them. */
typedef struct VEMOStatTime {
    int32_t tv_sec;
    int32_t tv_nsec;
} VEMOStatTime;

/* A time handed to or from the functions below: 64-bit seconds and
 * nanoseconds, the same 16 bytes whatever the caller's time_t. */
typedef struct VEMOTimeSpec {
    int64_t tv_sec;
    int64_t tv_nsec;
} VEMOTimeSpec;

/* What the extended stat functions fill; callers zero it before a call.
 * Only the parts named by the request flags are written. The record is the
 * storage kernel's, 116 bytes for every caller: the 96-byte 64-bit stat
 * record of 32-bit x86 Linux (stat64: 64-bit device, size, blocks and inode,
 * 32-bit times), the creation time at byte 96 and the three further words at
 * byte 104. A file whose sizes or times do not fit fails the call with
 * EOVERFLOW (0x0A00). The time fields are named like those of struct stat,
 * so st_atime, st_mtime and st_ctime read their seconds. */
#pragma pack(push, 4)
typedef struct VEMOStat {
    uint64_t st_dev;
    uint8_t __pad0[4];
    uint32_t __st_ino; /* the low 32 bits of st_ino */
    uint32_t st_mode;
    uint32_t st_nlink;
    uint32_t st_uid;
    uint32_t st_gid;
    uint64_t st_rdev;
    uint8_t __pad3[4];
    int64_t st_size;
    uint32_t st_blksize;
    uint64_t st_blocks;
    VEMOStatTime st_atim;
    VEMOStatTime st_mtim;
    VEMOStatTime st_ctim;
    uint64_t st_ino;
    /* Creation time; seconds 0 or -1 when the file system keeps none (the
     * functions below then store the earliest ordinary time here). */
    VEMOStatTime st_crtim;
    /* The three further words (VEMOST_EXTRA); the second is the SMB
     * attribute word (VEMO_SMB_*), the other two are reserved (0). */
    uint32_t st_extra0;
    uint32_t st_smbattr;
    uint32_t st_extra2;
} VEMOStat;
#pragma pack(pop)

#if defined(__cplusplus)
static_assert(sizeof(VEMOStat) == 116, "the storage kernel's record is 116 bytes");
#else
_Static_assert(sizeof(VEMOStat) == 116, "the storage kernel's record is 116 bytes");
#endif

/* Stat of szFilePath (links followed). `flags` are VEMOST_* without
 * VEMOST_IS_CASELESS. 0, or -1 (0x0D00 bad arguments, 0x0A00 the stat
 * failed). */
int VLIBCFileStat(const char *szFilePath, unsigned int flags, VEMOStat *pSt);
/* VLIBCFileStat with the path looked up without regard to case. */
int VLIBCFileStatCaseless(const char *szFilePath, unsigned int flags, VEMOStat *pSt);
/* Stat of an open descriptor (fd >= 0). VEMOST_IS_CASELESS gives 0xD900. */
int VLIBCFileFStat(int fd, unsigned int flags, VEMOStat *pSt);
/* Stat of the path itself: a final symbolic link is not followed. */
int VLIBCFileLStat(const char *szFilePath, unsigned int flags, VEMOStat *pSt);
/* VLIBCFileLStat with the path looked up without regard to case. */
int VLIBCFileLStatCaseless(const char *szFilePath, unsigned int flags, VEMOStat *pSt);

/* The creation time of szFilePath into *pTimeSpec. pSt, when given, holds
 * the file's ordinary fields already and supplies the fallback time; with
 * `caseless` non-zero the path is looked up without regard to case.
 * 0, or -1 (0x0D00, 0x0A00). */
int VLIBCFileCrtimeGet(const char *szFilePath, const VEMOStat *pSt, int caseless, VEMOTimeSpec *pTimeSpec);

/* Sets times of szFilePath (links followed): with VEMO_UTIME_ATIME_MTIME
 * access and modification time from pTime[0] and pTime[1] (the current time
 * for both when pTime is NULL); with VEMO_UTIME_CRTIME the creation time
 * from pTime[2] (pTime required). VEMO_UTIME_LOG logs failures.
 * A time that this build's time_t cannot hold fails (0x8100, EOVERFLOW).
 * 0, or -1 (0x0D00; 0xD900 not permitted or not supported; 0x8100 other). */
int VLIBCFileUTime(const char *szFilePath, unsigned int flags, const VEMOTimeSpec *pTime);

#ifdef __cplusplus
}
#endif

#endif
