/* The file and directory copy engine: files and trees copied or moved with
 * their permission bits, owner, times, SMB attributes, ACL and attribute
 * store; FAT destination names; the archive-attribute clearers.
 *
 * Every copy runs with the process umask 0 (restored before return), so new
 * files and directories get exactly the source's permission bits.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the umask of 0 is the whole
 * process's for the length of a copy. */
#ifndef VEMO_COPY_H
#define VEMO_COPY_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "vemo_abi.h"
#include "vlibc_stat.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Progress: bytes of this chunk and bytes of the current file copied so far;
 * after a move by rename once with the size moved and 0. */
typedef void (*VEMO_COPY_PROGRESS_FN)(uint64_t cbBytes, uint64_t cbDone);
/* Error: the path that failed and the error state's code. */
typedef void (*VEMO_COPY_ERROR_FN)(const char *szPath, int code);
/* Cancel: nonzero stops the copy (polled before every entry and chunk). */
typedef int (*VEMO_COPY_CANCEL_FN)(void);
/* Name conflict: writes another destination path (at most cbNewPath bytes)
 * and returns 0, or returns nonzero to give up. VEMOCopyUniqueNameGet has
 * this form. */
typedef int (*VEMO_COPY_RENAME_FN)(const char *szExisting, char *szNewPath, int cbNewPath);

/* The options of a copy or move (caller storage). A NULL options pointer
 * means every field 0, media-indexing notices on. */
struct _tag_VEMO_COPY_OPTION_ {
    int overwrite;    /* existing destination file: 1 overwrite, 0 skip, -1 fail (0xA300) */
    int move;         /* nonzero: rename first; remove the source after a copy */
    int stopOnError;  /* nonzero: the walk stops at the first failing entry */
    int keepOwner;    /* 1: the destination gets the source's uid and gid */
    int copyAcl;      /* nonzero: the ACL tool copies each entry's ACL */
    int inheritAcl;   /* nonzero: VEMOCopyFile makes the file inherit its folder's ACL */
    int clearArchive; /* nonzero: clear the source's archive attribute after the copy */
    VEMO_COPY_PROGRESS_FN pfnProgress;
    VEMO_COPY_ERROR_FN pfnError;
    VEMO_COPY_CANCEL_FN pfnCancel;
    VEMO_COPY_RENAME_FN pfnRename;
    int copyEaDir;    /* VEMOEACopy's per-file-directory flag */
    uid_t uid;        /* owner of new destinations (as root, keepOwner not 1); 0 means 1024 */
    gid_t gid;        /* their group; 0 means 100 */
    int noMediaIndex; /* 1: no media-indexing notices */
};
typedef struct _tag_VEMO_COPY_OPTION_ VEMO_COPY_OPTION;

#define VEMO_COPY_ACL_TOOL "/usr/vemo/bin/vemoacltool"
#define VEMO_COPY_DEFAULT_UID 1024
#define VEMO_COPY_DEFAULT_GID 100
#define VEMO_COPY_BUFFER_SIZE 8388608
#define VEMO_COPY_SPACE_CHECK_SIZE 134217728ULL
#define VEMO_COPY_FAT_MAX_SIZE 4294967295ULL

/* Copies or moves a directory tree. Symbolic links, devices, sockets,
 * pipes, "@eaDir", "@tmp" and names beginning "._" are skipped. A cancel
 * ends the walk with 0 (0xA600 in the error state). 0, or -1. */
int VEMOCopyDirectory(const char *szSrcDir, const char *szDstDir, const VEMO_COPY_OPTION *pOption);
/* Copies or moves one regular file. A cancel gives 0 with 0xA600. 0, or -1. */
int VEMOCopyFile(const char *szSrcFile, const char *szDstFile, const VEMO_COPY_OPTION *pOption);
/* Moves (keep-source flag 0) or copies a folder to another volume through
 * the "@tmp" folder in the destination's parent. 0, or -1 (0x0D00, 0x3900,
 * 0x3A00, 0x3B00, 0x3C00). */
int VEMOCopyDirToExternal(const char *szSource, const char *szTarget, int blKeepSource,
                          const VEMO_COPY_OPTION *pOption);
/* The path with every FAT-reserved character of its last component
 * replaced by '-'. 0, or -1 (0x0D00, 0x0200). */
int VEMOCopyReplaceFatReservedChar(const char *szPath, char *szOut, int cbOut);
/* The first free "name (N).ext" (N 1 to 98) beside an existing file.
 * 0, or -1 (0x0D00 a candidate does not fit; none free). */
int VEMOCopyUniqueNameGet(const char *szPath, char *szOut, int cbOut);
/* Copies up to cbSize bytes between descriptors in 8 MiB chunks, in the
 * kernel (copy_file_range) where it takes the pair, else through a buffer
 * (another file system, a kind of file it refuses). 0, or -1
 * (0x0D00, 0x0200, 0x0300, 0x0600, 0x2400, 0x2900, 0x3B00, 0x8000, 0xA600
 * cancelled). */
int VEMOCopyFileCopyFd(int fdIn, int fdOut, uint64_t cbSize, VEMO_COPY_PROGRESS_FN pfnProgress,
                       VEMO_COPY_CANCEL_FN pfnCancel);
/* Opens the path and returns the descriptor when it is a regular file (per
 * pVst when given, else pSt), filling the stat records given (pVst with the
 * flags 11 of the extended stat). -1 (0x0D00, 0x0900, not regular). */
int VEMOCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat *pSt, VEMOStat *pVst);
/* Clears the SMB archive attribute of the directory itself / of a file.
 * 0, or -1 (0x0D00, 0x0900). */
int VEMOBackupCleanDirArchiveBit(const char *szDir);
int VEMOBackupCleanFileArchiveBit(const char *szFile);

/* The attribute copy between file-system kinds (kinds are FS_TYPE codes,
 * -1 to find out): the store of szSrc follows the file to szDst, a move
 * removing the source's store. 0, or -1. */
int VEMOEACopy(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
               int blFindexNotice, int blMediaNotice);

/* Writes from an AppleDouble version 2 file (a "._" file or a resource
 * stream) a two-entry one holding only FinderInfo and the resource fork
 * (mode 1; mode 0 also checks the destination's name), or copies it with
 * "/bin/cp -f" (mode 2; mode 3 with the name check). A fork that is the
 * placeholder text counts as none; one the source lacks is written empty.
 * The new file replaces the destination only when whole: a source that
 * ends inside an entry or holds one of the two entries twice is not
 * converted and the destination stays as it was. 0 (also for a missing or
 * empty source), -1 (bad arguments, version 1 or another version, a failed
 * plain copy), -2 (open), -5 (entry count other than 2 or 13, a source cut
 * short or with a repeated entry, read or write), -9
 * (ENOSPC), -13 (EIO), -14 (mode), -32 (a "._Icon\r" name), -33 (a
 * FAT-reserved character in the name). */
int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode);

#ifdef __cplusplus
}
#endif

#endif
