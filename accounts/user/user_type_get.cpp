// user_type_get: the kind of an account from its name.
#include <string.h>

#include "vemo_user.h"

extern "C" VEMO_USER_TYPE user_type_get(const char *szUserName)
{
    if (!szUserName || !*szUserName) return VEMO_USER_NONE;
    if (strchr(szUserName, '\\')) return VEMO_USER_DOMAIN;
    if (strchr(szUserName, '@')) return VEMO_USER_LDAP;
    return VEMO_USER_LOCAL;
}
