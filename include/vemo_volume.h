/* Volume roots of paths (vemo_volume_path.h) and the mounted volumes of the
 * box (vemo_volume_list.h). */
#ifndef VEMO_VOLUME_H
#define VEMO_VOLUME_H

#include "vemo_volume_list.h"
#include "vemo_volume_path.h"

#endif
