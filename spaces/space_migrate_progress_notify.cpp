// space_migrate_progress_notify: one progress step of a migration to its
// caller's callback.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_raid_task.h"

// Wraps the optional text in a temporary string list and hands it, with the step number and the
// request's space, to the callback. The list is freed as soon as the callback returns, so the
// callback must not keep the pointer.
extern "C" void space_migrate_progress_notify(SPACE_MIGRATE_REQ *pReq, int step, const char *szText)
{
    if (!pReq || !pReq->progress) return;
    vemo::Guarded(0, [&] {
        SzList *pList = VLIBCSzListAlloc(64);
        if (!pList || (szText && VLIBCSzListPush(&pList, szText) < 0)) {
            VEMO_LOG("failed to alloc disks");
            VLIBCSzListFree(pList);
            return 0;
        }
        SPACE_TASK_PROGRESS progress{};
        progress.step = step;
        progress.pList = pList;
        progress.pSpace = pReq->pSpace;
        pReq->progress(&progress);
        VLIBCSzListFree(pList);
        return 0;
    });
}
