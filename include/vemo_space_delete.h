/* Taking storage spaces apart. */
#ifndef VEMO_SPACE_DELETE_H
#define VEMO_SPACE_DELETE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Removes the SSD cache space of the path. 0, or -1. */
int space_ssd_cache_delete(const char *szPath);

#ifdef __cplusplus
}
#endif

#endif
