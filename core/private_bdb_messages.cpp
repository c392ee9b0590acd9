// Routes the library's own messages of a database to syslog. This file alone
// uses the library's native interface (the 1.85 one hides the handle's
// message settings).
#include <db.h>

#include "private/vemo_log.h"

#include "vemo_bdb.h"

namespace vemo {
namespace {

void ToSyslog(const DB_ENV *, const char *, const char *msg) { VEMO_LOG_PRI(LOG_DEBUG, "libdb: %s", msg); }

}  // namespace

void BdbRouteMessages(void *internal)
{
    DB *db = static_cast<DB *>(internal);
    if (!db) return;
    db->set_errcall(db, ToSyslog);
    db->set_errfile(db, nullptr);
}

}  // namespace vemo
