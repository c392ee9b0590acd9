// The storage kernel's extended stat (calls 419, 420, 421), its creation-time
// call (402) and its SMB attribute file commands (fcntl 513 to 516), on a
// kernel that has none of them.
//
// The ordinary fields and the file system's own birth time come from statx.
// A creation time that was set, and the SMB attribute word, are kept in
// extended attributes of the file (user.vemo.crtime: 8-byte seconds and
// 4-byte nanoseconds, little-endian; user.vemo.smbattr: 4 bytes,
// little-endian) and read back by the stat calls. VEMOST_IS_CASELESS is
// honoured by resolving the path component by component without regard to
// case (exact names win).
//
// Every function returns 0, or -1 with errno set, like the calls they stand
// in for.
#ifndef VEMO_PLATFORM_XSTAT_H
#define VEMO_PLATFORM_XSTAT_H

#include <stdint.h>
#include <time.h>

#include <string>

#include "vlibc_stat.h"

// File commands of the storage kernel on an open descriptor.
#ifndef F_CLRSMB_ARCHIVE
#define F_CLRSMB_ARCHIVE 513
#endif
#ifndef F_SETSMB_ARCHIVE
#define F_SETSMB_ARCHIVE 514
#endif
#ifndef F_SETSMB_HIDDEN
#define F_SETSMB_HIDDEN 515
#endif
#ifndef F_SETSMB_SYSTEM
#define F_SETSMB_SYSTEM 516
#endif

// Names of the extended attributes the layer keeps.
#define VEMO_XATTR_CRTIME "user.vemo.crtime"
#define VEMO_XATTR_SMBATTR "user.vemo.smbattr"

// 419: stat by path (links followed).
int VEMOXStat(const char *path, unsigned int flags, VEMOStat *st);
// 420: stat of an open descriptor (VEMOST_IS_CASELESS is EINVAL).
int VEMOXFStat(int fd, unsigned int flags, VEMOStat *st);
// 421: stat of the path itself (a final symbolic link is not followed).
int VEMOXLStat(const char *path, unsigned int flags, VEMOStat *st);
// 402: sets the creation time of path (links followed).
int VEMOUtime(const char *path, const VEMOTimeSpec *crtime);
// The same for an open descriptor.
int VEMOFUtime(int fd, const VEMOTimeSpec *crtime);

// The SMB attribute word of an open file (0 when none was ever set).
int VEMOSmbAttrGet(int fd, uint32_t *attr);
// Sets the bits of `set` and then clears those of `clear`.
int VEMOSmbAttrUpdate(int fd, uint32_t set, uint32_t clear);
// The same by path (links followed).
int VEMOSmbAttrUpdatePath(const char *path, uint32_t set, uint32_t clear);
// Stores the word as it is, for a file whose word is known (a file this
// process has just made holds none).
int VEMOSmbAttrSet(int fd, uint32_t attr);
// One of the file commands F_CLRSMB_ARCHIVE ... F_SETSMB_SYSTEM (no
// argument); any other command is EINVAL.
int VEMOSmbAttrFcntl(int fd, int cmd);

// The real path of `path` with every component looked up without regard to
// case (an exact name is taken first). Components that do not exist in any
// case give ENOENT.
int VEMOPathCaselessResolve(const char *path, std::string *out);

#endif
