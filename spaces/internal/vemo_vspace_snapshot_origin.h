// The snapshot-origin layer: a device-mapper snapshot origin over the device
// of volume /volumeN, named vol<N>-origin (/dev/mapper/vol<N>-origin), made,
// reloaded, suspended, resumed and removed with dmsetup. It maps the whole
// device beneath sector for sector: "0 <sectors> snapshot-origin <device>".
#ifndef VEMO_VSPACE_SNAPSHOT_ORIGIN_H
#define VEMO_VSPACE_SNAPSHOT_ORIGIN_H

#include <stddef.h>
#include <stdint.h>

#include "vemo_vspace.h"

#define SNAPSHOT_ORIGIN_DMSETUP "/sbin/dmsetup"
// Present once the clean-up of the first use ran since boot.
#define SNAPSHOT_ORIGIN_INIT_MARKER "/tmp/snap-origin-module-init"

extern "C" {
// "vol<N>-origin" for the reference path "/volume<N>" (N >= 1), as new heap
// text; NULL for any other reference path.
char *snapshot_origin_name_get(const char *szReference);
// "/dev/mapper/vol<N>-origin" as new heap text, or NULL.
char *snapshot_origin_path_get(const char *szReference);
void snapshot_origin_path_free(char *szPath);
// The size of a device in 512-byte sectors; 0 when it cannot be read.
uint64_t snapshot_origin_dev_size_get(const char *szDevice);
// Maps the origin of the reference path over the device; its path goes to
// szOut (cbOut bytes). 0 or -1.
int snapshot_origin_dm_create(const char *szDevice, const char *szReference, char *szOut, size_t cbOut);
// Removes the origin of the reference path; refused (-1) when szOrigin is
// not that origin's path. 0 or -1.
int snapshot_origin_dm_remove(const char *szReference, const char *szOrigin);
// Maps the space's origin over the new device beneath at its current size
// (reload, suspend, resume). 0 (also when there is nothing to do) or -1.
int snapshot_origin_dm_resize(SPACE_INFO *pSpace, const char *szDevice);
// Makes the space's origin over the device unless the space names one; the
// space record then names it. 0 or -1.
int snapshot_origin_space_create(SPACE_INFO *pSpace, const char *szDevice);
// Removes the origin the space record names, then clears the name. 0 or -1.
int snapshot_origin_space_remove(SPACE_INFO *pSpace);
// Once per boot: removes every origin left over (/dev/mapper/vol*-origin).
// Always 0.
int snapshot_origin_module_init(void);
// The answer of an operation the layer does not offer: -1.
int snapshot_origin_unsupported(void);

// The slots of the SNAPSHOT_ORG row.
int SnapshotOrg_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int SnapshotOrg_Delete(const VSPACE_LAYER_ARGS *pArgs);
int SnapshotOrg_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int SnapshotOrg_UnLoad(const VSPACE_LAYER_ARGS *pArgs);
int SnapshotOrg_Resize(const VSPACE_LAYER_ARGS *pArgs);
int SnapshotOrg_IsAlive(const VSPACE_LAYER_ARGS *pArgs, int *pAlive);
int SnapshotOrg_Init(int spaceType);
int SnapshotOrg_CanDo(const VSPACE_LAYER_CANDO *pReq);
int SnapshotOrg_IsSupport(void);
int SnapshotOrg_ConfSearch(const VSPACE_LAYER_ARGS *pArgs, void **ppEntry);
void *SnapshotOrg_ConfGet(void);
void SnapshotOrg_ConfFree(void *pConf);
}

#endif
