// The pid of a daemon as its pid file tells it.
#ifndef VEMO_DAEMON_PID_H
#define VEMO_DAEMON_PID_H

#include <sys/types.h>

namespace vemo::shares {

// The pid in a regular pid file that holds digits (and a newline); 0 when
// there is none, and never 0 or 1 (a signal would reach the process group
// or init).
pid_t DaemonPid(const char *szPidFile);

}  // namespace vemo::shares

#endif
