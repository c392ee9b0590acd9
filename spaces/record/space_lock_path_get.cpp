// space_lock_path_get: the lock file of a storage action kind.
#include <stddef.h>

#include "vemo_space_lock.h"

namespace {

// Maps a lock kind to the path of its lock file by walking a fixed table. space_lock derives its
// semaphore key from the file at that path, so takers meet on the same set only while they use the
// same file. The strings are static and must not be freed.
struct LockRow {
    int bit;
    const char *path;
};

// The files are shared with the storage handlers of the system: keep them.
const LockRow kLockTable[] = {
    {SPACE_LOCK_ACTION_BATCH, "/tmp/space/lock/action_batch.lock"},
    {SPACE_LOCK_ACTION_SERVICE, "/tmp/space/lock/action_service.lock"},
    {SPACE_LOCK_ACTION_LVM_VG, "/tmp/space/lock/action_lvm_vg.lock"},
    {SPACE_LOCK_ACTION_ISCSI_PROGRESS, "/tmp/space/lock/action_iscsi_progress.lock"},
    {SPACE_LOCK_ACTION_ISCSI_LUN_CONF, "/tmp/space/lock/action_iscsi_lun_conf.lock"},
    {SPACE_LOCK_ACTION_ISCSI_TRG_CONF, "/tmp/space/lock/action_iscsi_trg_conf.lock"},
    {SPACE_LOCK_ACTION_ISCSI_MAPPING_CONF, "/tmp/space/lock/action_iscsi_mapping_conf.lock"},
    {SPACE_LOCK_ACTION_ISCSI_ACL_CONF, "/tmp/space/lock/action_iscsi_acl_conf.lock"},
    {SPACE_LOCK_ACTION_LUNBKPFILE_CONF, "/tmp/space/lock/action_lunbkpfile_conf.lock"},
    {SPACE_LOCK_ACTION_ISCSI_FAMILY_CONF, "/tmp/space/lock/action_iscsi_family_conf.lock"},
    {SPACE_LOCK_ACTION_ISCSI_SNAPSHOT_PROGRESS, "/tmp/space/lock/action_iscsi_snapshot_progress.lock"},
    {0, NULL},
};

}  // namespace

extern "C" const char *space_lock_path_get(int kind)
{
    // The walk ends at the row with a null path, not at bit 0. Kinds are compared whole, so a
    // combined value is not split into its bits.
    for (const LockRow *row = kLockTable; row->path; ++row)
        if (row->bit == kind) return row->path;
    // space_lock reports this NULL as a bad parameter.
    return NULL;
}
