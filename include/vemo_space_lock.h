/* Storage action locks: one System V semaphore per kind of storage action,
 * keyed by a file under /tmp/space/lock, so that the storage actions of
 * different processes exclude one another. The kernel releases a lock whose
 * holder dies (SEM_UNDO).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); processes as said above. */
#ifndef VEMO_SPACE_LOCK_H
#define VEMO_SPACE_LOCK_H

#ifdef __cplusplus
extern "C" {
#endif

/* One bit per kind; each kind has its own lock file. */
typedef enum {
    SPACE_LOCK_ACTION_BATCH = 0x1,
    SPACE_LOCK_ACTION_LVM_VG = 0x2,
    SPACE_LOCK_ACTION_ISCSI_PROGRESS = 0x4,
    SPACE_LOCK_ACTION_ISCSI_LUN_CONF = 0x8,
    SPACE_LOCK_ACTION_ISCSI_TRG_CONF = 0x10,
    SPACE_LOCK_ACTION_ISCSI_MAPPING_CONF = 0x20,
    SPACE_LOCK_ACTION_ISCSI_ACL_CONF = 0x40,
    SPACE_LOCK_ACTION_SERVICE = 0x80,
    SPACE_LOCK_ACTION_LUNBKPFILE_CONF = 0x100,
    SPACE_LOCK_ACTION_ISCSI_FAMILY_CONF = 0x200,
    SPACE_LOCK_ACTION_ISCSI_SNAPSHOT_PROGRESS = 0x400
} SPACE_LOCK_KIND;

/* The working folder of the storage library and its lock folder. */
#define SPACE_TMP_FOLDER "/tmp/space"
#define SPACE_LOCK_FOLDER "/tmp/space/lock"

/* The lock file of exactly one kind; NULL for an unknown kind or several
 * bits at once. */
const char *space_lock_path_get(int kind);

/* Takes the lock of `kind` and returns its handle (0 or greater), or -1.
 * `timeout` in seconds: -1 waits without limit, 0 tries once. A time-out
 * sets 0x2E00, an unknown kind 0x0D00. */
int space_lock(int kind, int timeout);

/* Releases a lock taken by space_lock. 0, or -1 (0x0D00 for a negative
 * handle or a lock that is not held). */
int space_unlock(int handle);

/* Makes /tmp/space (0755). 0 when it exists afterwards as a folder owned by
 * root that is no link; else -1 (logged). */
int space_tmp_folder_create(void);

#ifdef __cplusplus
}
#endif

#endif
