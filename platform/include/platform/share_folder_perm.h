// The storage kernel's call that gives a new share folder its default
// permissions (private system call 413 with the folder, -1 and 2).
#ifndef VEMO_PLATFORM_SHARE_FOLDER_PERM_H
#define VEMO_PLATFORM_SHARE_FOLDER_PERM_H

namespace vemo::platform {

// The kernel's answer (above 0 when it set the permissions), or -1 with
// errno set. Kernels without the call answer -1 with ENOSYS; the caller
// then sets the folder's mode itself.
long ShareFolderPermSet(const char *szPath, int uid, int kind);

}  // namespace vemo::platform

#endif
