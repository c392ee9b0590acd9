// The storage kernel's system call 403: a path and a command, 515 marking
// the file hidden and 518 visible (the other commands are not used here).
//
// Where the kernel lacks the call (ENOSYS) the hidden bit of the SMB
// attribute word that the extended-stat layer keeps (vemo_xstat.h) is set
// or cleared instead, so the state shows in the extended stat. On 32-bit
// x86 the number belongs to clock_gettime64 on a stock kernel: there the
// call is issued only on the storage kernel (which has
// /proc/sys/kernel/vemo_dyn_module), else the fallback is taken at once.
#ifndef VEMO_PLATFORM_SMB_HIDDEN_H
#define VEMO_PLATFORM_SMB_HIDDEN_H

namespace vemo::platform {

inline constexpr int kSysFileHidden = 403;
inline constexpr int kHiddenOn = 515;
inline constexpr int kHiddenOff = 518;

// 0, or -1 with errno (EINVAL for another command).
int FileHiddenSet(const char *path, int cmd);

}  // namespace vemo::platform

#endif
