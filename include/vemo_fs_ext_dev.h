/* The disk behind a volume of a USB or eSATA disk: its GUID and the
 * partition number of the volume.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_FS_EXT_DEV_H
#define VEMO_FS_EXT_DEV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* For a volume of a USB or eSATA disk: its GUID into `szGuid` and its
 * partition number. 1 external volume, 0 internal volume, -1 failure. */
int fs_ext_dev_guid_part_num_get(const char *szVolPath, char *szGuid, size_t cbGuid, int *pPartNum);

#ifdef __cplusplus
}
#endif

#endif
