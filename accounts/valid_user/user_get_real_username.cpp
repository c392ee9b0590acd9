// USERGetRealUsername: the stored spelling of a user name, local and LDAP
// names from the user cache, domain names from the domain user database.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_user_lookup.h"
#include "vemo_valid_user.h"

namespace {

// Upper-cases the name, runs one of two lookups by the kind of name and turns the found flag into
// 0 or -1. The cache lookup opens the user cache under a PwReadLock and closes it before the
// release. Any result but 1 clears the output again, so a failed lookup leaves an empty string.
constexpr size_t kNameCap = 493;

}  // namespace

extern "C" int USERGetRealUsername(const char *szName, char *szOut, size_t cbOut)
try {
    if (!szOut || cbOut == 0 || !szName) {
        VEMO_LOG("USERGetRealUsername Input NULL");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    memset(szOut, 0, cbOut);
    std::string upper;
    if (!vemo::accounts::UpperName(szName, kNameCap, upper)) {
        VEMO_LOG("VLIBCUnicodeUTF8StrUpper failed, str=%s", szName);
        return -1;
    }
    int found = 0;
    if (user_type_get(szName) != VEMO_USER_DOMAIN) {
        vemo::accounts::PwReadLock lock;
        if (!lock.Take()) return -1;
        VEMO_USER_DB *db = user_db_open();
        if (db) {
            found = user_db_check_exists(db, upper.c_str(), upper.size(), szOut, cbOut);
            user_db_close(db);
        }
        // A failed release discards a spelling already written; the clearing below removes it.
        if (!lock.Release()) found = 0;
    } else {
        sqlite3 *sql = nullptr;
        if (sqlite3_open_v2(VEMO_DOMAIN_USER_DB, &sql, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            VEMO_LOG("Can't open database: %s", sql ? sqlite3_errmsg(sql) : "out of memory");
        } else {
            // Takes the name as given; the upper-cased copy serves only the cache lookup.
            found = wins_db_check_domain_user_exist(sql, szName, szOut, cbOut);
        }
        // SQLite can hand back a handle even when the open fails, so both paths close it; closing
        // null does nothing.
        sqlite3_close(sql);
    }
    if (found != 1) {
        memset(szOut, 0, cbOut);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
