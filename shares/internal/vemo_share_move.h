// Helpers of the share move, the folder removal and the move to an
// external volume.
#ifndef VEMO_SHARE_MOVE_H
#define VEMO_SHARE_MOVE_H

#include <string>

#include "devices/vemo_volume_folder.h"
#include "vemo_copy.h"
#include "vemo_share.h"

namespace vemo::sharemove {

// The rule of the folders that may be removed (private/vemo_volume_folder.h).
using vemo::RemovablePath;

// Removes a removable folder with "/bin/rm -Rf", run in the folder that
// holds it (opened as DirOpenParent does, and checked to be the one
// RemovablePath resolved) on its last name only. 0 removed (*removed, when
// given, gets the canonical path), 1 refused or nothing there, -1 rm
// failed. A process whose effective user differs from its real one (which
// cannot reach its own /proc/<pid>/fd) removes with TreeRemoveAt instead.
int RemoveTree(const char *path, std::string *removed = nullptr);

// Logs every entry below `dir` that the copy engine leaves behind by design
// (links, devices, sockets, pipes, "._" names, "@tmp"), before `dir` is
// removed.
void LogSkippedEntries(const std::string &dir);

// Whether one of two folder paths lies strictly inside the other, as the
// file system resolves them (links, "." and ".."; a part that does not exist
// yet is taken as written).
bool Nested(const char *a, const char *b);

// Whether two folder paths name the same place, resolved as above.
bool SamePlace(const char *a, const char *b);

// Copies a folder tree for a move of share data: no move, the ACL copied
// when asked, stopping at the first failing entry, and a cancel counting as
// failure. 0 when everything was copied, else -1 (the error state tells).
int CopyWhole(const char *src, const char *dst, const VEMO_COPY_OPTION *pOption, bool copyAcl);

// The second step of a move through "@tmp" without its last part: whatever
// is at the new path is removed, the staged copy renamed there with its
// attribute store, its mode set and the old folder's ACL copied. The old
// folder stays, so that a change that fails later can still be undone.
// *placed tells whether the new path holds the copy (also after a failure
// of the attribute store's rename). 0, or -1 (the staged copy is removed
// when its rename failed).
int PlaceStaged(const char *szOldPath, const char *szNewPath, bool *placed);

// The last part of that step: the old folder is removed, what the copy
// left behind logged first; nothing when both paths are the same.
void RemoveMovedSource(const char *szOldPath, const char *szNewPath);

// ShareModify, but for the old folder of a move to another volume that
// succeeded: it is left in place and its path given in *sourceLeft, for the
// caller to remove (RemoveMovedSource) once smb.conf names the new folder, or
// to keep when it does not (the new folder then goes).
int ModifyShare(VEMO_SHARE_DB *pShareDb, const char *szOldName, VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption,
                std::string *sourceLeft);

}  // namespace vemo::sharemove

#endif
