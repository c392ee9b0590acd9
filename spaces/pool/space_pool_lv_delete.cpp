// space_pool_lv_delete: removes an LV of a storage pool and its key in the
// pool meta area, under the storage action lock.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta.h"
#include "vemo_space_delete.h"
#include "vemo_space_lock.h"

namespace {

constexpr int kLockTimeout = 10;

}  // namespace

extern "C" int space_pool_lv_delete(const char *szVGPath, const char *szLVPath)
try {
    if (!szVGPath || !szLVPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const int lock = space_lock(SPACE_LOCK_ACTION_LVM_VG, kLockTimeout);
    if (lock < 0) {
        VEMO_LOG_ERRSTATE("lock 'storage manager failed, vemoerr=");
        return -1;
    }
    const char *slash = strrchr(szLVPath, '/');
    const char *name = slash ? slash + 1 : szLVPath;
    if (lvm_lv_remove(szVGPath, name) != 0) {
        VEMO_LOG("failed to remove lv '%s' of space: %s", name, szVGPath);
        space_pool_lv_force_remove(szVGPath, name);
    }
    if (space_pool_meta_delete(szVGPath, name) != 0)
        VEMO_LOG("failed to delete meta of lv '%s' of space: %s", name, szVGPath);
    space_unlock(lock);
    return 0;
}
VEMO_GUARD_END(-1)
