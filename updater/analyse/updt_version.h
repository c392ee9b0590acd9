// Version records of the running system, of the system on disk and of a
// patch, and the analysis that decides whether a patch may be applied.
#ifndef VEMO_UPDATER_UPDT_VERSION_H
#define VEMO_UPDATER_UPDT_VERSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Where the system on disk is mounted during a network install.
#define UPDT_ROOT_MOUNT "/tmpRoot"

#define UPDT_UNIQUE_SIZE 33

// The running or on-disk system; caller storage, cleared before use.
typedef struct {
    char unique[UPDT_UNIQUE_SIZE];  // the model id
    int32_t major;                  // majorversion
    int32_t minor;                  // minorversion
    int32_t version;                // major * 100 + minor % 100
    int32_t buildnumber;
    int32_t buildphase;  // the build phase text read as a number
} UPDTSysVersion;

// A patch; caller storage, cleared before use. Sizes in kilobytes.
typedef struct {
    char unique[UPDT_UNIQUE_SIZE];
    int32_t major;
    int32_t minor;
    int32_t buildphase;
    int32_t buildnumber;
    int32_t version;             // major * 100 + minor % 100
    int64_t extractsize;         // the unpacked root file system
    int64_t packageextractsize;  // the unpacked packages
    int64_t indexdbextractsize;  // the unpacked index database
} UPDTPatchVersion;

// Fills `pVer` from etc.defaults/vemoinfo.conf and etc.defaults/VERSION
// under `szRoot` ("/" or "/tmpRoot"). 0, or -1 with *pErr 6 or 8.
int UPDTGetSysVersion(const char *szRoot, UPDTSysVersion *pVer, int *pErr);

// Fills `pVer` from the file VERSION in `szDir`. 0, or -1 with *pErr 7 or 9.
int UPDTGetPatchVersion(const char *szDir, UPDTPatchVersion *pVer, int *pErr);

// 0 when the patch may be applied over the system (then the upgrade line
// goes to the update log), else -1 with *pErr 10, 13 or 20.
int UPDTCompareVersion(const UPDTSysVersion *pSys, const UPDTPatchVersion *pPatch, int blSkipMinimum, int blAllowEqual,
                       int *pErr);

// The analyse step of a plain update over the patch in gszPatchDir. 0 or
// an UPDTExitCode; `pPatch` receives the patch's record.
int CheckPackageSize(int blNetInstall, UPDTPatchVersion *pPatch);

// 1 when the system partition holds `llNeedKB` kilobytes plus 10240, else 0.
int UPDTCheckSysPartitionSize(int64_t llNeedKB);

// 1 for the old single-disk layouts whose system partition can grow.
int UPDTIsSysPartitionResizable(int64_t llSectors);

// 1 when `szVolume` is the root of an internal data volume mounted
// read-write (the volumes -v and -r may name), else 0.
int UPDTIsDataVolume(const char *szVolume);

// Mounts the device at /tmpRoot. 0, or the failing command's status.
int UPDTMountRoot(const char *szDevice);

// Force-unmounts /tmpRoot; the command's exit status.
int UPDTUmountRoot(void);

// Compares two dotted build phases ("1.beta.2", "1.rc"): 1, 0 or -1.
int UPDTCompareBuildPhase(const char *szA, const char *szB);

#ifdef __cplusplus
}

#include <stddef.h>

namespace vemo::updt {

// A number of a VERSION file into buf (cb bytes) and *out: its leading
// digits (what follows them is ignored), at most `max`; no leading digit (a
// sign, a blank, an empty value) is no number. False when the key cannot be
// read or holds no number.
bool ReadVersionNumber(const char *file, const char *key, char *buf, size_t cb, uint64_t max, uint64_t *out);

}  // namespace vemo::updt
#endif

#endif
