// A progress step with an optional text, handed to a storage task's
// progress callback as a list of one text (or none).
#ifndef VEMO_SPACE_PROGRESS_H
#define VEMO_SPACE_PROGRESS_H

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_raid_task.h"

namespace vemo::space {

// Calls `progress` (not NULL) with {step, [szText], pSpace}; when the list
// cannot be made, "failed to alloc disks" is logged at `where` and nothing
// is called.
inline void NotifyText(SPACE_TASK_PROGRESS_FN progress, int step, const char *szText, SPACE_INFO *pSpace,
                       SourcePos where)
{
    vemo::Guarded(0, where, [&] {
        SzList *pList = VLIBCSzListAlloc(64);
        if (!pList || (szText && VLIBCSzListPush(&pList, szText) < 0)) {
            syslog(LOG_ERR, "%s:%d failed to alloc disks", where.file, where.line);
            VLIBCSzListFree(pList);
            return 0;
        }
        SPACE_TASK_PROGRESS report{};
        report.step = step;
        report.pList = pList;
        report.pSpace = pSpace;
        progress(&report);
        VLIBCSzListFree(pList);
        return 0;
    });
}

}  // namespace vemo::space

#endif
