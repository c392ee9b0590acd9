// user_check_expired_by_name: the expiry test of a user looked up by name.
#include "vemo_user.h"

extern "C" int user_check_expired_by_name(const char *szUserName)
{
    if (!szUserName) return -1;
    VEMOUSER *user = nullptr;
    if (user_get(szUserName, &user) != 0) {
        user_free(user);
        return -1;
    }
    int expired = user_check_expired(user->expireDay);
    user_free(user);
    return expired;
}
