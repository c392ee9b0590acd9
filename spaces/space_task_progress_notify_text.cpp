// space_task_progress_notify_text: a progress step with a text to the
// task's callback.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_raid_task.h"

// Builds a zero-filled progress record around a list that holds the text, or is empty when the
// text is null, and calls the task's callback with it. pSpace stays null, and a step whose list
// cannot be built is dropped.
extern "C" void space_task_progress_notify_text(SPACE_TASK_CTX *pCtx, int step, const char *szText)
{
    if (!pCtx || !pCtx->progress) return;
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
        pCtx->progress(&progress);
        VLIBCSzListFree(pList);
        return 0;
    });
}
