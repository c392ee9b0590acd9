// space_migrate_progress_notify: one progress step of a migration to its
// caller's callback.
#include "vemo_space_progress.h"

extern "C" void space_migrate_progress_notify(SPACE_MIGRATE_REQ *pReq, int step, const char *szText)
{
    if (!pReq || !pReq->progress) return;
    vemo::space::NotifyText(pReq->progress, step, szText, pReq->pSpace, VEMO_HERE);
}
