// user_get_by_uid: a user by uid, from the cache and else the name service.
#include "private/vemo_guarded.h"
#include "vemo_user.h"
#include "vemo_user_lookup.h"

extern "C" int user_get_by_uid(unsigned int uid, VEMOUSER **ppUser)
try {
    if (!VEMO_ARG_OK(((void *)0) != ppUser, 0)) return -1;
    if (vemo::accounts::UserDbGetByUid(uid, ppUser) == 0) return 0;
    return vemo::accounts::UserGetNss(nullptr, uid, ppUser);
}
VEMO_GUARD_END(-1)
