/* The snapshot-origin layer of volumes: a device-mapper snapshot origin
 * (/dev/mapper/vol<N>-origin for /volume<N>) over the volume's device, so
 * that snapshots can be taken against it.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SNAPSHOT_ORIGIN_H
#define VEMO_SNAPSHOT_ORIGIN_H

#include "vemo_space.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Puts the snapshot-origin layer on the space / takes it off. 0, or -1. */
int space_snapshot_origin_create(SPACE_INFO *pSpace);
int space_snapshot_origin_delete(SPACE_INFO *pSpace);

/* Sets enable_snapshot_origin to "yes" and puts the layer on every volume.
 * 0 when some volume got it or none failed; otherwise (also when the
 * setting or the enumeration fails) the setting goes back to "no" and -1. */
int space_snapshot_origin_enable(void);

/* Takes the layer off every volume (each failure only logged); the setting
 * stays as it is. 0, or -1 when the volumes cannot be enumerated. */
int space_snapshot_origin_disable(void);

/* Names in each volume of the list the origin device of its reference path
 * when that device exists as a block node. 0, or -1 for a NULL list. */
int space_snapshot_origin_fill(SPACE_INFO *pList);

#ifdef __cplusplus
}
#endif

#endif
