/*
 * Releases a record that disk_info_get allocated with calloc; null does nothing.
 */
#include <stdlib.h>

#include "vemo_disk_info.h"

extern "C" void disk_info_free(DISK_INFO *pInfo) { free(pInfo); }
