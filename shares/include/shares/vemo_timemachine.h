// The Time Machine share key of /etc/vemoinfo.conf and the avahi restart
// that follows a change of it.
#ifndef VEMO_PRIVATE_TIMEMACHINE_H
#define VEMO_PRIVATE_TIMEMACHINE_H

#include <stddef.h>

namespace vemo::afp {

// Reads time_machine_share into `buf` (empty when missing or empty).
// 1 set, 0 none, -1 the read failed (the core's code stays).
int ReadTimeMachineShare(char *buf, size_t size);

// True when the two names are the same without regard to case (UTF-8).
bool SameShare(const char *a, const char *b);

// Restarts avahi; a failure is logged. True when it was restarted.
bool RestartAvahi();

}  // namespace vemo::afp

#endif
