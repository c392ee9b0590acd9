// space_task_progress_notify: a progress step with a number to the task's
// callback.
#include "vemo_space_raid_task.h"

extern "C" void space_task_progress_notify(SPACE_TASK_CTX *pCtx, int step, int value)
{
    if (!pCtx || !pCtx->progress) return;
    SPACE_TASK_PROGRESS progress{};
    progress.step = step;
    progress.value = value;
    pCtx->progress(&progress);
}
