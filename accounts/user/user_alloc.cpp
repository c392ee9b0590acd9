// user_alloc: packs a user's values into one VEMOUSER block.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_user.h"
#include "vlibc_string.h"

namespace {

// Lays a VEMOUSER and its texts out in a single heap block, so one free releases everything. An
// existing block is overwritten in place when its cbSize suffices; otherwise a new one is filled
// and the old one freed at the end. Inside guards the in-place path, where a source text lying in
// the block would be overwritten while still needed.
bool Inside(const void *text, const VEMOUSER *block)
{
    if (!text || !block) return false;
    const char *p = static_cast<const char *>(text);
    const char *start = reinterpret_cast<const char *>(block);
    return p >= start && p < start + block->cbSize;
}

}  // namespace

extern "C" int user_alloc(VEMOUSER **ppUser, const char *szName, const char *szPasswd, uint32_t uid, uint32_t gid,
                          const char *szFullName, const char *szHome, const char *szShell, int expireDay,
                          int blNoChange, const char *szMisc)
{
    if (!VEMO_ARG_OK(NULL != ppUser && NULL != szName && '\0' != *szName, 0)) return -1;
    const char *texts[] = {szName, szPasswd, szFullName, szHome, szShell, szMisc};
    VEMOUSER *old = *ppUser;
    size_t need = sizeof(VEMOUSER);
    for (const char *t : texts) {
        if (!VEMO_ARG_OK(!Inside(t, old), 0)) return -1;
        if (t) need += strlen(t) + 1;
    }
    // A block too small is replaced by a new one, so a failure leaves the
    // caller's block as it was.
    VEMOUSER *user = old;
    // *ppUser must be null or a heap block whose cbSize is its true capacity, as the writes below
    // rely on it.
    size_t cbAlloc = old ? static_cast<size_t>(old->cbSize) : 0;
    if (!old || cbAlloc < need) {
        void *fresh = nullptr;
        cbAlloc = 0;
        if (VLIBCCheckAndRealloc(&fresh, &cbAlloc, need) != 0) {
            VEMO_LOG("VLIBCCheckAndRealloc failed. vemoerr=0x%04X", VLIBCErrorStateCode());
            return -1;
        }
        user = static_cast<VEMOUSER *>(fresh);
    }
    char *base = reinterpret_cast<char *>(user);
    // With only the name "bob", need is sizeof(VEMOUSER) + 4, and in a block of just that size the
    // last byte is the name's own terminator, so absent texts can share it as an empty string.
    char *last = base + cbAlloc - 1;
    char *at = base + sizeof(VEMOUSER);
    char *out[6];
    for (size_t i = 0; i < 6; ++i) {
        if (!texts[i]) {
            out[i] = last;
            continue;
        }
        size_t len = strlen(texts[i]) + 1;
        memcpy(at, texts[i], len);
        out[i] = at;
        at += len;
    }
    *last = '\0';
    user->szName = out[0];
    user->szPasswd = out[1];
    user->uid = uid;
    user->gid = gid;
    user->szFullName = out[2];
    user->szHome = out[3];
    user->szShell = out[4];
    user->expireDay = expireDay;
    user->blNoChange = blNoChange;
    user->szMisc = out[5];
    user->type = user_type_get(szName);
    user->miscNum = 0;
    // Stores the capacity, not the bytes used, so a later call can reuse the slack.
    user->cbSize = static_cast<int32_t>(cbAlloc);
    if (user != old) free(old);
    *ppUser = user;
    return 0;
}
