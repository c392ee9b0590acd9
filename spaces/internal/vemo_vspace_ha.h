// The slots of the HA replication layer: a drbd device of the HA package
// stacked directly on a volume's or LUN's device. They hand the work to the
// HA library; the layer keeps no configuration of its own.
#ifndef VEMO_VSPACE_HA_H
#define VEMO_VSPACE_HA_H

#include "vemo_vspace.h"

extern "C" {
int HA_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int HA_Delete(const VSPACE_LAYER_ARGS *pArgs);
int HA_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int HA_UnLoad(const VSPACE_LAYER_ARGS *pArgs);
int HA_Resize(const VSPACE_LAYER_ARGS *pArgs);
int HA_IsAlive(const VSPACE_LAYER_ARGS *pArgs, int *pAlive);
int HA_Init(int spaceType);
int HA_CanDo(const VSPACE_LAYER_CANDO *pReq);
int HA_IsSupport(void);
int HA_ConfSearch(const VSPACE_LAYER_ARGS *pArgs, void **ppEntry);
void *HA_ConfGet(void);
void HA_ConfFree(void *pConf);
}

#endif
