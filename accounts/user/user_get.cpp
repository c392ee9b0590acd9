// user_get: a user by name, local accounts from the cache, domain and LDAP
// accounts from the name service.
#include "private/vemo_guarded.h"
#include "vemo_user.h"
#include "vemo_user_lookup.h"

extern "C" int user_get(const char *szUserName, VEMOUSER **ppUser)
try {
    if (!VEMO_ARG_OK(((void *)0) != szUserName, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != ppUser, 0)) return -1;
    if (user_type_get(szUserName) == VEMO_USER_LOCAL) return vemo::accounts::UserGetLocal(szUserName, ppUser);
    return vemo::accounts::UserGetNss(szUserName, 0, ppUser);
}
VEMO_GUARD_END(-1)
