/* Deleting a space: its layers and HA device first, then the pool LV it
 * occupies or its volume group, md arrays and super blocks, and finally the
 * space map is rewritten.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); space_pool_lv_delete holds
 * the volume group's storage action lock (vemo_space_lock.h). */
#ifndef VEMO_SPACE_DELETE_H
#define VEMO_SPACE_DELETE_H

#include "vemo_space.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the space apart. 0, or -1. */
int space_delete(SPACE_INFO *pSpace);

/* Deletes the first space of the path; a path naming no space gives 0. 0,
 * or -1. */
int space_delete_by_path(const char *szPath);

/* Deletes an SSD cache space by its path (space_delete_by_path). */
int space_ssd_cache_delete(const char *szPath);

/* Removes an LV of a pool and its pool meta key under the storage action
 * lock. 0, or -1. */
int space_pool_lv_delete(const char *szVGPath, const char *szLVPath);

/* Removes the LV's path and its device-mapper node by force, for an LV that
 * lvremove could not remove. The VG path must be "/dev/vg<digits>" and the
 * LV name a plain name. The exit status of dmsetup, or -1. */
int space_pool_lv_force_remove(const char *szVGPath, const char *szLVName);

/* Forgets the SSD cache recorded for a volume, LUN or SSD cache space: in
 * its super block, or for a pool LV in the pool meta area. 0, or -1. */
int space_cache_info_delete(SPACE_INFO *pSpace);

#ifdef __cplusplus
}
#endif

#endif
