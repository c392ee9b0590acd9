/*
 * Looks up the live dd copy of a device and hands out its progress file and pid; either output may
 * be null when the caller does not need it.
 */
#include <stdio.h>

#include "vemo_dd_progress.h"
#include "vemo_disk_info.h"

extern "C" int disk_dd_progress_file_find(const char *szDevPath, char *szFile, size_t cbFile, int *pPid)
{
    vemo::dd::Copy copy;
    if (!vemo::dd::FindLiveCopy(szDevPath, false, &copy)) return -1;
    if (szFile && cbFile > 0) snprintf(szFile, cbFile, "%s", copy.file.c_str());
    if (pPid) *pPid = copy.pid;
    return 0;
}
