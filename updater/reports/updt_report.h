// The updater's reports to whoever started it: the progress file, the
// message file, the update log and the exit codes of a run.
#ifndef VEMO_UPDATER_UPDT_REPORT_H
#define VEMO_UPDATER_UPDT_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

// Read by the update service while the updater runs.
#define UPDT_PROGRESS_FILE "/tmp/update.progress"
#define UPDT_MESSAGE_FILE "/tmp/update.message"
// The user-visible log, emptied at the start of a run above this size.
#define UPDT_LOG_FILE "/var/log/vemoupdate.log"
#define UPDT_LOG_MAX_SIZE 10000

// The key of the message file that holds one advice for the user.
#define UPDT_MESSAGE_KEY "extramsg"

// The stage letter of a progress line.
typedef enum {
    UPDT_STAGE_ANALYSE = 'A',  // analyse
    UPDT_STAGE_PATCH = 'P',    // boot images or flash partitions
    UPDT_STAGE_CONFIG = 'C',   // copy and configure
    UPDT_STAGE_READY = 'R'     // ready
} UPDTProgressStage;

// The exit status of a run; every code from 0 to 50 has a message key of
// the user interface (gszUPDTExitCodeKey).
typedef enum {
    UPDT_OK = 0,
    UPDT_ERR_OPEN_START_DIR = 1,      // the start directory cannot be opened
    UPDT_ERR_RETURN_START_DIR = 2,    // the return to the start directory failed
    UPDT_ERR_ENTER_PATCH_DIR = 3,     // the patch directory cannot be entered
    UPDT_ERR_MOUNT_ROOT = 5,          // the system root cannot be mounted at /tmpRoot
    UPDT_ERR_READ_VERSION = 6,        // the system's VERSION is unusable
    UPDT_ERR_READ_PATCH_VERSION = 7,  // the patch's VERSION is unusable
    UPDT_ERR_READ_MODEL = 8,          // the system's model id cannot be read
    UPDT_ERR_READ_PATCH_MODEL = 9,    // the patch's model id cannot be read
    UPDT_ERR_VERSION = 10,            // the patch's build is not newer
    UPDT_ERR_COMPANY = 12,            // the patch is for another model
    UPDT_ERR_PATCH = 13,              // a major version below 2
    UPDT_ERR_BACKUP = 15,             // backup of boot images or flash partitions
    UPDT_ERR_SPACE = 16,              // no room, or the USB image install failed
    UPDT_ERR_FIS_DIRECTORY = 18,      // the flash's FIS directory cannot be read
    UPDT_ERR_PATCH_PLAN = 19,         // boot-loader script not started; patch plan
    UPDT_ERR_OLD_SYSTEM = 20,         // system below the minimum; flash write failed
    UPDT_ERR_BOOT_MEDIA = 21,         // boot partition, USB verification, FIS memory
    UPDT_ERR_MTD_BUFFER = 23,         // the MTD driver buffer cannot be reserved or released
    UPDT_ERR_STAGING = 26,            // staging hda1.tgz failed
    UPDT_ERR_LAST = 50
} UPDTExitCode;

// Message keys of the codes 0 to 50, ended by an empty entry.
extern const char *const gszUPDTExitCodeKey[UPDT_ERR_LAST + 2];

// Writes "%c:%d:      " at the start of the progress file under flock
// (retrying). 0, or the failure of UPDTWriteLockedFile; callers ignore it.
int UPDTSetProgress(UPDTProgressStage stage, int percent);

// Writes `text` at the start of `path` (not truncated) under an exclusive
// flock; with `retry`, up to 20 more tries 337 microseconds apart. The file
// must be a regular file (links are not followed). 0; -1 it can neither be
// opened nor created; -2 no lock; -3 the write failed.
int UPDTWriteLockedFile(const char *path, const char *text, int retry);

// Writes key="value" at the start of the message file under flock. 0 or the
// failure of UPDTWriteLockedFile.
int UPDTSetMessage(const char *key, const char *value);

// Replaces the advice line extramsg="text" of the message file (rewritten
// through a temporary file). 0, or -1 (also when the message file is no
// regular file).
int UPDTSetExtraMessage(const char *advice);

// Drops the advice line of the message file (an earlier run's advice after
// a run that succeeded). 0, or -1 (the message file is no regular file or
// cannot be rewritten).
int UPDTClearExtraMessage(void);

// Appends "%Y/%m/%d %H:%M:%S\ttext" and a newline to the update log.
void UPDTLogAppend(const char *text);

// Empties the update log when it is larger than 10000 bytes.
void UPDTLogRotate(void);

#ifdef __cplusplus
}
#endif

#endif
