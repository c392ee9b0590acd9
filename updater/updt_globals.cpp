// The run values of the updater process.
#include "updater/updt_globals.h"

extern "C" {
char gszVolume[UPDT_VOLUME_SIZE] = UPDT_DEFAULT_VOLUME;
char gszPatchDir[UPDT_PATCH_DIR_SIZE] = "";
char gszDevMtdPartition[UPDT_MTD_DEVICE_SIZE] = "";
}
