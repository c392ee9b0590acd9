// A throwaway copy of this machine for tests and the simulated box.
//
// EnterSandbox() moves the calling process into private mount, IPC, UTS and
// PID namespaces (it goes on as pid 2 below a small init that reaps orphans;
// the original process only waits and exits with its status) whose root is
// an overlay: the machine's own "/" below, a fresh
// tmpfs above, so every write lands in memory and disappears with the
// process. /tmp, /run, /dev, /proc and /sys are made fresh; the source and
// build trees (and any other directory named in `keep`) stay visible at their
// own paths.
#ifndef VEMO_TOOLS_SANDBOX_H
#define VEMO_TOOLS_SANDBOX_H

#include <string>
#include <vector>

namespace vemo::sandbox {

// Returns true when the process is now inside the sandbox. On failure it
// returns false with the reason in *why, and the process is unchanged when
// the failure came before any namespace was made (not root, no overlayfs);
// later failures leave it in a private namespace that it must not use.
bool EnterSandbox(const std::vector<std::string> &keep, std::string *why);

// True once EnterSandbox succeeded in this process.
bool InSandbox();

// Makes the loop control node and loop nodes 0..255 in the private /dev.
bool AddLoopDevices(std::string *why);

// Makes the FUSE node /dev/fuse in the private /dev (for FUSE mounts such as
// ntfs-3g).
bool AddFuseDevice(std::string *why);

// Mounts the kernel's sysfs on /sys (for tools that need the real one).
bool MountRealSysfs(std::string *why);

// Mounts a tmpfs of `size_bytes` (0: default) at `path`, named `source`.
bool MountTmpfs(const std::string &path, unsigned long long size_bytes, const std::string &source, std::string *why);

// Moves the process into a new network namespace with only loopback, up.
bool EnterLoopbackNetns(std::string *why);

}  // namespace vemo::sandbox

#endif
