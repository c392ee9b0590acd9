// The by-name calls network/ keeps, each with its reason. Nothing else in
// the folder may name a path to the C library (see vemo_no_by_name.h).
#include "vemo_by_name_allowed.h"

#include <stdio.h>
#include <unistd.h>

namespace vemo::network {

// /proc is the kernel's: nobody else can put a name there (the files of
// the interfaces' counters, the memory figures, a process's command line).
FILE *ProcFileOpen(const char *path) { return fopen(path, "re"); }

// /sys is the kernel's as well (an interface's bridge port).
bool SysfsReadable(const char *path) { return access(path, R_OK) == 0; }

// The start scripts and tools are root's, in folders only root may write;
// a program the caller names is checked before it is run by that name.
bool ProgramRunnable(const char *path) { return access(path, X_OK) == 0; }

}  // namespace vemo::network
