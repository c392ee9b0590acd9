/* The attribute store beside files: where a file's extended attributes,
 * FinderInfo and resource fork are kept, and the native attributes of HFS+
 * volumes.
 *
 * For a file <dir>/<base> the store directory is <dir>/@eaDir. Kind 1 (a
 * stream file) is <dir>/@eaDir/<base>@<stream>, the streams being
 * "VemoEAStream" (attributes) and "VemoResource" (FinderInfo and fork);
 * kind 0 (a per-file directory) is <dir>/@eaDir/<base>/<stream>. On FAT and
 * NTFS volumes the companion <dir>/._<base> holds them. A path without '/'
 * gives paths relative to the current directory. Every path operation first
 * drops one trailing '/'. Buffers are caller storage (4096 bytes will do).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VEMOEARemoveKeepEAStream's
 * choice holds for the whole process while it runs. */
#ifndef VEMO_EA_H
#define VEMO_EA_H

#include <sys/types.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_EA_DIR_NAME "@eaDir"
#define VEMO_EA_STREAM_NAME "VemoEAStream"
#define VEMO_EA_RESOURCE_NAME "VemoResource"
#define VEMO_EA_FINDERINFO_NAME "com.apple.FinderInfo"
#define VEMO_EA_RESOURCEFORK_NAME "com.apple.ResourceFork"

/* Path kinds. */
#define VEMO_EA_KIND_DIR 0    /* per-file directory <dir>/@eaDir/<base>/<stream> */
#define VEMO_EA_KIND_STREAM 1 /* stream file <dir>/@eaDir/<base>@<stream> */

/* Forms of VEMOEAPathGet and VEMOEAOpen. */
#define VEMO_EA_FORM_EADIR 0
#define VEMO_EA_FORM_APPLEDOUBLE 1

/* Base names of kind 1 longer than this are shortened to it. */
#define VEMO_EA_NAME_MAX 242

/* The path of a stream (kind 1) or of a file in the per-file directory
 * (kind 0). 0, or -1 (0x0D00 missing stream or path, or an empty path;
 * 0x0200; 0xC300 with errno ENAMETOOLONG when path + stream + 9 bytes
 * exceed 4096 or the buffer). A kind-1 base name above 242 bytes is
 * shortened to 242 bytes (a character chosen from its tail and its
 * extension kept). */
int EAPath(int kind, const char *szPath, const char *szStream, char *szBuf, int cbBuf);

/* Form 0: EAPath. Form 1 (kind non-zero): "._" in front of the whole
 * path. 0, or -1 (0x0D00, 0xC300). */
int VEMOEAPathGet(int kind, const char *szPath, const char *szStream, char *szBuf, int cbBuf, int form);

/* Kind 0: the per-file directory <dir>/@eaDir/<base>; any other kind: the
 * store directory <dir>/@eaDir. 0, or -1 (0x0D00 with errno ENOENT, 0xC300
 * with ENAMETOOLONG). */
int VEMOEADirPath(int kind, const char *szPath, char *szBuf, int cbBuf);

/* The companion <dir>/._<base>. 0, or -1 (0x0D00; 0xC300 for a base name
 * above 253 bytes). */
int VEMOEAAdPath(const char *szPath, char *szBuf, int cbBuf);

/* Makes the store directory, or with blPerFile the store directory and then
 * the per-file directory (the path as VEMOEADirPath gives it), as root, mode
 * 0777, with the store's access-control entries and, on HFS+, the Finder's
 * invisible flag. An existing real directory counts as made; anything else
 * already at the path (a symbolic link, a file) is refused with 0x3C00.
 * 0, or -1 (0x0D00, 0x0100, 0x3C00, 0x2A00). */
int VEMOEAMkdir(int blPerFile, const char *szEADirPath);

/* Opens a stream of a file (form 0) or the "._" form of the path (form 1,
 * never created). Stream, "._" and store files are never opened through a
 * symbolic link. With O_CREAT the store directory is made first. A missing
 * kind-1 stream is first converted from the old layout (VEMOEAUpgrade).
 * The descriptor (O_CLOEXEC), or -1 (0x0D00 with ENOENT; 0x0700 with
 * ENOENT for a missing "._" file; the open's errno). */
int VEMOEAOpen(int kind, const char *szPath, const char *szStream, int flags, int form);

/* The form-0 half of VEMOEAOpen. */
int EAOpenByKind(int kind, const char *szPath, const char *szStream, int flags);

/* Checks a "._" file: 0 valid; -2 not a "._" name; -3 not readable or not
 * AppleDouble; -4 its data file is missing; -1 bad argument (0x0D00) or no
 * memory (0x0200). */
int VEMOEACheckAdFile(const char *szAdPath);

/* Pushes the hidden directory names "@eaDir" and "@tmp" onto *ppList.
 * 0, or -1 (0x0D00). */
int VEMOEAHiddenDirList(SzList **ppList);

/* 1 when the name (of a path beginning with '/': its last component) is a
 * hidden directory name, in any case; 0 when not; -1 (NULL; 0x9A00 for a
 * path without a last component). */
int VEMOEAIsHiddenDir(const char *szPath);

/* VEMOEAIsHiddenDir, answered 0 at once unless the first character is '.'
 * or '@'. */
int VEMOEAIsHiddenName(const char *szName);

/* Native attributes (HFS+). Names pass unchanged; "com.apple.ResourceFork"
 * is the file's resource fork, reached through the driver's fork view while
 * the file carries its owner's execute bit (added as root for the call and
 * removed again). Symbolic links are followed. */

/* Pushes the file's attribute names after what the list holds. A file
 * without attributes, or a missing file, empties the list. 0, or -1
 * (0x0D00, 0x0100, 0x2A00). */
int VEMOEAXattrEnum(const char *szPath, SzList **ppList);

/* The value length (cbValue 0 asks for it only), or -1: the call's errno;
 * for the fork 0x0700 (no file, a directory, an empty fork with ENODATA),
 * 0x2700, 0xBF00 with ERANGE for a buffer too small; 0x0D00. */
ssize_t VEMOEAXattrGet(const char *szPath, const char *szName, void *szValue, ssize_t cbValue);

/* Flags: 1 create only (EEXIST), 2 replace only (ENODATA). 0, or -1. */
int VEMOEAXattrSet(const char *szPath, const char *szName, const void *szValue, ssize_t cbValue, int flags);

/* Converts one stream of a file from the old per-file layout (see below):
 * 0 converted, 1 the stream exists already, 2 nothing to convert, -1. */
int VEMOEAUpgrade(const char *szPath, const char *szStream);

/* Rename and removal of a file's store. The notice flags are two ints
 * (file-index notice, media-index notice; 1 sends); NULL sends both. A kind
 * of -1 is found out with VEMOGetFSType. */

/* Moves the store of a file or folder to its new name: the "._" companion
 * and the per-file directory on FAT and NTFS, else both streams and the
 * per-file directory (across devices with /bin/mv); then the index
 * notices (rename) and the archive attribute of the new path. 0, or a
 * negative sum of failures (-1 alone for bad arguments or an unknown kind). */
int VEMOEARename(const char *szOldPath, const char *szNewPath, int fsType, const int *pNotice);

/* One part of the rename: kind 1 a stream (after converting the old
 * layout), kind 0 the per-file directory. 0, or -1 (0x0D00, 0x2800). */
int EARenameStream(int kind, const char *szOldPath, const char *szNewPath, const char *szStream);

/* The FAT and NTFS rename: the "._" companion, then the per-file
 * directory; the notices. 0, or -1 for a missing path. */
int EARenameAdouble(const char *szOldPath, const char *szNewPath, const int *pNotice);

/* Deletes the store of a removed file (nothing on HFS+, where it lives in
 * the file system), sends the index notices (removal) and, on other kinds
 * than FAT, NTFS and HFS+, sets the archive attribute. 0, or -1 (0x0D00,
 * 0x2A00 kind not found, 0x3900). */
int VEMOEARemove(const char *szPath, int fsType, const int *pNotice);

/* VEMOEARemove with NULL notice flags that keeps the attribute stream. */
int VEMOEARemoveKeepEAStream(const char *szPath, int fsType);

/* Deletes the per-file directory (kind 0; its entries are unlinked, not
 * removed recursively) or the two streams (kind 1), then the store
 * directory when it is left empty. 0, or -1 (0x0900, 0x3900). */
int EARemoveStore(int kind, const char *szPath);

/* Removes the store directory of a path inside one (the path up to its
 * first "@eaDir") when it holds nothing but a regular file ".cover" (then
 * deleted with it). 0 removed or no such directory, -1 kept or failed. */
int VEMOEARemoveEmptyDir(const char *szPath);

/* Sets the SMB archive attribute of a file (file command 514). The
 * command's result, or -1 when the file cannot be opened. */
int VEMOEAFileArchiveSet(const char *szPath);

/* The single copies of the attribute copy between file-system kinds
 * (VEMOEACopy in vemo_copy.h). */

/* Copies one stream file of szSrc to szDst with "/bin/cp -f", making the
 * destination's store directory; with blMove the source stream is then
 * removed. A missing source stream is nothing to copy. 0, or -1 (cp could
 * not run or failed, the source kept; 0x2A00 the source not removed). */
int EACopyStreamFile(const char *szSrc, const char *szDst, const char *szStream, int blMove);

/* Sets the attributes of szSrc's attribute stream and the FinderInfo and
 * fork of its resource stream (two entries, or nine and more) as native
 * attributes of szDst (HFS+); with blMove each source stream is removed
 * once all of it was set. 0; -1 when the FinderInfo/fork part did not
 * complete (0x0A00, 0x0B00, 0x2A00); -1 minus the number of attributes
 * that failed (0x0100, 0x0900, 0x0A00, 0x0B00). */
int EACopyStreamToXattr(const char *szSrc, const char *szDst, int blMove);

/* Copies the attributes of szSrc's attribute stream into szDst's "._"
 * file, its name mapped as FAT needs (created mode 0777). 0 (also with none), -1 (a bad stream, no "._"
 * path), -2 (0x0900; a failed copy). */
int EACopyStreamToAdouble(const char *szSrc, const char *szDst);

/* Copies the attributes of szSrc's "._" file into szDst's attribute
 * stream (created with its store directory). 0 (also with no "._" file or
 * none in it), -1, -2 (0x0900; a failed copy). */
int EACopyAdoubleToStream(const char *szSrc, const char *szDst);

/* Kind 1: ensures the store directory of szPath; kind 0: makes its
 * per-file directory anew and empty. The directory path goes to szBuf
 * (4096 bytes). 0, or -1. */
int EAPrepareDir(int kind, const char *szPath, char *szBuf);

#ifdef __cplusplus
}
#endif

#endif
