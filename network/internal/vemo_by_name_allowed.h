// The by-name calls of network/ that are right where they are
// (network/private_by_name_allowed.cpp): the folder is built with the C
// library's path calls refused, and each call kept is one function here
// with its reason.
#ifndef VEMO_NETWORK_BY_NAME_ALLOWED_H
#define VEMO_NETWORK_BY_NAME_ALLOWED_H

#include <stdio.h>

namespace vemo::network {

// A file of the kernel's /proc opened for reading: the stream, or NULL
// with errno set.
FILE *ProcFileOpen(const char *path);

// True when the kernel's /sys entry is there for reading.
bool SysfsReadable(const char *path);

// True when root's program (/usr/vemo, /bin, /sbin) may be run.
bool ProgramRunnable(const char *path);

}  // namespace vemo::network

#endif
