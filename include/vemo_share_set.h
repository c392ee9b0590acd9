/* Creating and changing shares, with the "share" plug-ins of the event
 * "share_set" around the change.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); these steps take no lock
 * themselves: VEMOShareSet (vemo_share.h) runs them under the lock bit
 * FILE_LOCK_SMB. */
#ifndef VEMO_SHARE_SET_H
#define VEMO_SHARE_SET_H

#include <ftw.h>
#include <sys/stat.h>

#include "vemo_abi.h"
#include "vemo_plugin.h"
#include "vemo_share.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in record of a share change. */
typedef struct {
    PLUGIN_HANDLE handle;
    int result;      /* the operation's result, for the post run */
    VEMOSHARE *pOld; /* NULL on create */
    VEMOSHARE *pNew;
} VEMO_SHARE_SET_PLUGIN;

/* Runs the plug-ins of the record (4 before, 5 after) with the ORIGIN_,
 * SHARE_ and RESULT arguments. The result of plugin_action, or -1. */
int ShareSetPluginRun(int action, VEMO_SHARE_SET_PLUGIN *pRecord);
/* The plug-in record of a share deletion ("share_delete"). */
typedef struct {
    PLUGIN_HANDLE handle;
    int *pCoreErrors;     /* the per-share codes of the MResult */
    int result;           /* the operation's result, for the post run */
    int nShares;          /* number of requested shares */
    VEMOSHARE **rgShares; /* one record per requested name, in request order */
    int blRemoveData;     /* 1 when the folders' data goes too */
} VEMO_SHARE_DELETE_PLUGIN;

/* Runs the plug-ins of the record (4 before, 5 after) with NITEMS,
 * CLEAN_DATA, SHARE_NAME_<i>, SHARE_PATH_<i>, SHARE_STATUS_<i>,
 * SHARE_OP_RESULT_<i> (i from 1) and RESULT. The result of plugin_action,
 * or -1. */
int ShareDeletePluginRun(int action, VEMO_SHARE_DELETE_PLUGIN *pRecord);
/* 1 when the volume of the folder can take a share (usable read-write, or
 * an external volume), 0 when not (0x0D00, 0x8300 not mounted, 0x8400
 * read-only, the lookup's code). */
int ShareSetVolumeCheck(const char *szPath);
/* Switches write bios off on the RAID5/6 arrays under the folder's volume
 * (nothing on boxes that keep data on USB volumes). 0, or -1. */
int ShareWriteBioCheck(const char *szPath);
/* Tree-walk callback: 1 (stop, 0xC300, event logged) for a file or folder
 * whose name is longer than 142 bytes, else 0. */
int ShareNameLengthCheck(const char *szPath, const struct stat *pStat, int flag, struct FTW *pFtw);
/* Stores the record forbidden (0x8) under szName, rewrites smb.conf and
 * reloads the file services. 0, or -1. */
int ShareForbidAndReload(VEMO_SHARE_DB *pShareDb, VEMOSHARE *pShare, const char *szName);
/* Creates the share's folder and stores it as a new share. 0, or -1. */
int ShareCreate(VEMO_SHARE_DB *pShareDb, VEMOSHARE *pShare);
/* Changes a share: data, record and every setting that names it. 0, or -1. */
int ShareModify(VEMO_SHARE_DB *pShareDb, const char *szOldName, VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption);

#ifdef __cplusplus
}
#endif

#endif
