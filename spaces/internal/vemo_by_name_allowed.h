// The by-name calls of spaces/ that are right where they are
// (spaces/private_by_name_allowed.cpp): the folder is built with the C
// library's path calls refused, and each call kept is one function here
// with its reason.
#ifndef VEMO_SPACES_BY_NAME_ALLOWED_H
#define VEMO_SPACES_BY_NAME_ALLOWED_H

#include <stdio.h>
#include <sys/stat.h>

namespace vemo::spaces {

// A device node (a disk, a partition, an array, a logical volume) opened
// with `flags` plus O_CLOEXEC: the descriptor, or -1 with errno set.
int DeviceOpen(const char *path, int flags);

// The status of a device node, links followed: 0, or -1 with errno set.
int DeviceStat(const char *path, struct stat *st);

// An entry of the kernel's /sys opened with `flags` plus O_CLOEXEC: the
// descriptor, or -1 with errno set.
int SysfsOpen(const char *path, int flags);

// The same as a stream for reading: NULL with errno set.
FILE *SysfsFopen(const char *path);

// The status of a /sys entry, links followed: 0, or -1 with errno set.
int SysfsStat(const char *path, struct stat *st);

}  // namespace vemo::spaces

#endif
