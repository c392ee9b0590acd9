/* The data places of the built-in services: the choice of a volume for a
 * service's data, and placing, moving and removing it (the service table
 * and the links: vemo_service_link.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SERVICE_DATA_H
#define VEMO_SERVICE_DATA_H

#include "vemo_service_link.h"
#include "vemo_volume.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The parent of the share's folder into szVolume. 1, 0 no such share, -1
 * (0x0D00). */
int service_volume_getby_share(const char *szShareName, char *szVolume, int cbVolume);
/* The volume that already holds the service's data, from pList or (NULL)
 * the mounted volumes of the row's kinds. 1 found, 0 none, -1. */
int service_data_search(const VEMOVOLINFOLIST *pList, const VEMO_SERVICE_SETTING *pServ, char *szVolume, int cbVolume);
/* The volume for the service's data: the one holding it, else the first
 * suitable volume of pList or (NULL, the short form) of the mounted
 * volumes. 1 chosen; 0 or -1 (0x8300) when none. */
int service_new_volume_decide(const VEMOVOLINFOLIST *pList, const VEMO_SERVICE_SETTING *pServ, char *szVolume,
                              int cbVolume);
/* 1 when <old volume>/[<database folder>/]<folder> holds more bytes than
 * the new volume has free, 0 when it fits, -1 on bad arguments. */
int CheckTargetFolderSize(const char *szFolder, const char *szDbFolder, const char *szOldVolume,
                          const char *szNewVolume);
/* Moves the service's data from its linked volume to szNewVolume. 0, or
 * -1 (0x2500 not enough room). */
int service_volume_change(const VEMO_SERVICE_SETTING *pServ, const char *szNewVolume);
/* Places the service's data on the volume and links to it. 0, or -1. */
int service_set(int id, const char *szVolPath);
/* Creates the service's data place at szSharePath (the system shared
 * folder, or the hidden folder). 0, or -1. */
int VEMOServiceVolumeSet(const VEMO_SERVICE_SETTING *psInfo, const char *szSharePath);
/* Removes the service's data (its share, or its linked folder). 0, or -1. */
int VEMOServiceVolumeRemove(const VEMO_SERVICE_SETTING *psInfo);
/* Places the service's data where it belongs: its linked volume, or the
 * one service_new_volume_decide chooses. 0, or -1. */
int VEMOServiceShareSetById(int id);
/* The same for the service of a share name (exact names of the table).
 * 0, or -1. */
int VEMOServiceShareSet(const char *szShareName);
/* The data folder's name relative to a volume into szBuf. 0, -1, or the
 * needed length (0x0200) when it does not fit. */
int service_dir_name_get(const VEMO_SERVICE_SETTING *pServ, char *szBuf, int cbBuf);
/* 1 when the directory exists and is empty, else 0 (0xA100 missing or no
 * directory, 0x8000 another failure, 0x0D00 an empty path). */
int service_dir_is_empty(const char *szPath);

#ifdef __cplusplus
}
#endif

#endif
