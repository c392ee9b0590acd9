// One updater at a time: every run first takes an exclusive flock on a
// lock file of fixed name in root's run-time directory and holds it until
// the process ends. The kernel drops the lock with its holder however that
// ends, so a lock left by a killed updater is simply taken by the next one.
#ifndef VEMO_UPDATER_UPDT_RUN_LOCK_H
#define VEMO_UPDATER_UPDT_RUN_LOCK_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_RUN_LOCK_FILE "/var/run/vemo_updater.lock"

// Takes the run lock for the rest of the process and records the process id
// in the lock file. 1 when taken; 0 when a live updater holds it (its
// process id in *pHolder, 0 when the file does not tell); -1 when the lock
// file cannot be used (no regular file of root's with one link, or it
// cannot be opened or locked; errno set). Links are not followed.
int UPDTRunLockTake(pid_t *pHolder);

#ifdef __cplusplus
}
#endif

#endif
