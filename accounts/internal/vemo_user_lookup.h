// The lookups behind user_get and user_get_by_uid.
#ifndef VEMO_USER_LOOKUP_H
#define VEMO_USER_LOOKUP_H

#include <stdint.h>

#include <functional>
#include <string>

#include "private/vemo_log.h"
#include "vemo_user.h"

namespace vemo::accounts {

// Holds lock_pw shared (5 s) for a read of the user cache.
class PwReadLock {
public:
    // False with 0x0400 when the lock was not obtained.
    bool Take();
    // False with 0x0500 when the release failed. Harmless when not held.
    bool Release();
    ~PwReadLock() { Release(); }

private:
    bool held_ = false;
};

// Runs `fn` on the user cache, opened under PwReadLock, and closes it: its
// answer, or -1 when the lock is not taken, the cache does not open (0x0900
// at the caller's position) or the release fails.
int WithUserDb(SourcePos pos, const std::function<int(VEMO_USER_DB *db)> &fn);
// The upper-cased user name; logs "VLIBCUnicodeUTF8StrUpper failed, str=..."
// at the caller's position when it cannot be converted.
bool UpperUserName(const char *szUserName, std::string &upper, SourcePos pos);

// The cache record of an upper-cased name (0x1D00 when the cache lacks it).
int UserDbGet(VEMO_USER_DB *db, const std::string &upper, VEMOUSER **ppUser);
// Local lookup by name: upper-case, lock, open, read, close, unlock.
int UserGetLocal(const char *szUserName, VEMOUSER **ppUser);
// Local lookup by uid.
int UserDbGetByUid(uint32_t uid, VEMOUSER **ppUser);
// The name service by name, or by uid when szUserName is NULL.
int UserGetNss(const char *szUserName, uint32_t uid, VEMOUSER **ppUser);

}  // namespace vemo::accounts

#endif
