// The run values of one updater process, shared by its stages.
#ifndef VEMO_UPDATER_UPDT_GLOBALS_H
#define VEMO_UPDATER_UPDT_GLOBALS_H

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_VOLUME_SIZE 32
#define UPDT_PATCH_DIR_SIZE 256
#define UPDT_MTD_DEVICE_SIZE 32
// The volume of the update's files unless an option names another.
#define UPDT_DEFAULT_VOLUME "/volume1"

// The volume of the update's files ("/volume1" unless -v, -r or -d gives
// another); for -d the directory of the patch to check.
extern char gszVolume[UPDT_VOLUME_SIZE];
// The absolute patch directory, once the process has entered it.
extern char gszPatchDir[UPDT_PATCH_DIR_SIZE];
// The flash device that holds the FIS directory (flash models).
extern char gszDevMtdPartition[UPDT_MTD_DEVICE_SIZE];

#ifdef __cplusplus
}
#endif

#endif
