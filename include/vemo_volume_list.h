/* The mounted volumes of the box: the record and the internal volumes
 * (vemo_volume_internal.h), the USB and eSATA volumes and the listing of
 * every kind (vemo_volume_external.h). */
#ifndef VEMO_VOLUME_LIST_H
#define VEMO_VOLUME_LIST_H

#include "vemo_volume_external.h"
#include "vemo_volume_internal.h"

#endif
