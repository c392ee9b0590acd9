// Routes the library's own messages of a database to syslog. This file alone
// uses the library's native interface (the 1.85 one hides the handle's
// message settings).
#include <db.h>

#include "private/vemo_log.h"

#include "vemo_bdb.h"

// The native handle is laid out by the library: Debian's i386 libdb is built
// with a 32-bit time_t, and a build of another width would find every member
// after the handle's first time_t moved (the error callback set on the wrong
// member aborts at the first message).
static_assert(sizeof(void *) == 8 || sizeof(time_t) == 4, "the i386 build must use the library's 32-bit time_t");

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
