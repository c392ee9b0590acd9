// user_get_by_uid: the user of a uid.
// Not built yet beyond the C library's name service (getpwuid_r), the
// lookup's own fallback; the local user cache is not asked.
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_user.h"

namespace {

// Asks getpwuid_r for the account and copies the result into one calloc'd block, the struct first
// and its six texts behind it. The copy is needed because the passwd texts point into a buffer
// that dies with the lambda. The caller owns the block and releases it with a single free; *ppUser
// is set only on success. TypeOf tests for a backslash before '@', so a name holding both is a
// domain one.
VEMO_USER_TYPE TypeOf(const char *szName)
{
    if (!szName || !*szName) return VEMO_USER_TYPE_NONE;
    if (strchr(szName, '\\')) return VEMO_USER_TYPE_DOMAIN;
    if (strchr(szName, '@')) return VEMO_USER_TYPE_LDAP;
    return VEMO_USER_TYPE_LOCAL;
}

}  // namespace

extern "C" int user_get_by_uid(uint32_t uid, VEMOUSER **ppUser)
{
    if (!VEMO_ARG_OK(NULL != ppUser, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        std::vector<char> buf(4096);
        struct passwd pw, *found = nullptr;
        int err = 0;
        for (int attempt = 0;; attempt++) {
            err = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
            if (err != ERANGE) break;
            // The buffer doubles from 4096 bytes, so the 17th and last try has 4096 * 2^16 bytes,
            // 256 MiB.
            if (attempt == 16) {
                VEMO_LOG("getpwuid_r failed. [%u]. Too many buffer needed.", uid);
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
            buf.resize(buf.size() * 2);
        }
        if (err != 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
        // getpwuid_r reports an unknown uid as 0 with a null result, so this case needs its own
        // test after the one on err.
        if (!found) {
            VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
            return -1;
        }
        // Texts in order: name, password hash (none), full name, home, shell, misc (none).
        const char *texts[] = {pw.pw_name, "", pw.pw_gecos ? pw.pw_gecos : "",
                               pw.pw_dir ? pw.pw_dir : "", pw.pw_shell ? pw.pw_shell : "", ""};
        size_t size = sizeof(VEMOUSER);
        // The + 1 counts each terminator, so even an empty text takes a byte and gets a valid
        // pointer.
        for (const char *t : texts) size += strlen(t) + 1;
        VEMOUSER *user = static_cast<VEMOUSER *>(calloc(1, size));
        if (!user) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        char *p = reinterpret_cast<char *>(user + 1);
        char *stored[6];
        for (int i = 0; i < 6; i++) {
            size_t len = strlen(texts[i]);
            memcpy(p, texts[i], len + 1);
            stored[i] = p;
            p += len + 1;
        }
        user->szName = stored[0];
        user->szPassword = stored[1];
        user->uid = pw.pw_uid;
        user->gid = pw.pw_gid;
        user->szFullName = stored[2];
        user->szHome = stored[3];
        user->szShell = stored[4];
        // A negative day means no expiry to user_check_expired.
        user->expireDay = -1;
        user->noChange = 0;
        user->szMisc = stored[5];
        user->type = TypeOf(user->szName);
        user->miscNumber = 0;
        user->cbBlock = static_cast<int32_t>(size);
        *ppUser = user;
        return 0;
    });
}
