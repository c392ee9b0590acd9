// The by-name calls spaces/ keeps, each with its reason. Nothing else in
// the folder may name a path to the C library (see vemo_no_by_name.h).
#include "vemo_by_name_allowed.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace vemo::spaces {

// Device nodes are made by root and the kernel in /dev, which only root
// may write; the names of the mapper and the volume groups are links that
// udev and lvm make to the nodes, and are followed as the tools follow
// them.
int DeviceOpen(const char *path, int flags) { return open(path, flags | O_CLOEXEC); }

int DeviceStat(const char *path, struct stat *st) { return stat(path, st); }

// /sys is the kernel's: nobody else can put a name there, and its entries
// of the arrays and disks are reached through the kernel's own links.
int SysfsOpen(const char *path, int flags) { return open(path, flags | O_CLOEXEC); }

FILE *SysfsFopen(const char *path) { return fopen(path, "re"); }

int SysfsStat(const char *path, struct stat *st) { return stat(path, st); }

}  // namespace vemo::spaces
