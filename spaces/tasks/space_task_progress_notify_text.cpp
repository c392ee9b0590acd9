// space_task_progress_notify_text: a progress step with a text to the
// task's callback.
#include "vemo_space_progress.h"

extern "C" void space_task_progress_notify_text(SPACE_TASK_CTX *pCtx, int step, const char *szText)
{
    if (!pCtx || !pCtx->progress) return;
    vemo::space::NotifyText(pCtx->progress, step, szText, nullptr, VEMO_HERE);
}
