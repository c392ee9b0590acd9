// log_user_name_get: the acting user's name for event-log entries.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vemo_eventlog.h"
#include "vemo_user.h"

namespace {

// Names the acting user from USERNAME or, only when that variable is not set, from the account of
// the effective uid; "root" is reported as "SYSTEM". The result lives in one static buffer that
// the next call overwrites.
char g_user[256];

}  // namespace

extern "C" const char *log_user_name_get(void)
{
    // The copies below take at most 255 bytes and no terminator; this clearing supplies it.
    memset(g_user, 0, sizeof g_user);
    const char *szEnv = getenv("USERNAME");
    if (szEnv) {
        memcpy(g_user, szEnv, strnlen(szEnv, sizeof g_user - 1));
    } else {
        VEMOUSER *pUser = nullptr;
        if (user_get_by_uid(geteuid(), &pUser) == 0 && pUser) {
            memcpy(g_user, pUser->szName, strnlen(pUser->szName, sizeof g_user - 1));
        }
        user_free(pUser);
    }
    if (strcmp(g_user, "root") == 0) strcpy(g_user, "SYSTEM");
    return g_user;
}
