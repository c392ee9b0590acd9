// The user lookups: the local cache and the C library's name service.
#include <errno.h>
#include <pwd.h>
#include <shadow.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <optional>
#include <string>
#include <vector>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_accounts.h"
#include "vemo_user_lookup.h"
#include "vlibc_lock.h"
#include "vlibc_string.h"

namespace vemo::accounts {

namespace {

// Finds one user and fills a VEMOUSER through user_alloc, either from the local cache databases or
// from the C library's name service. A cache lookup by name upper-cases the name, then WithUserDb
// takes the shared passwd lock, opens the cache, runs the query, closes it and releases the lock.
// A lookup by uid first turns the uid into the cached upper-case name and then follows the same
// path. UserGetNss uses neither the cache nor that lock. Results come back as 0 or -1, with the
// reason mostly left in the library's error state.
constexpr size_t kNameCap = 492;
constexpr size_t kFirstBuffer = 4096;
// With the first buffer of 4096 bytes, 17 attempts end at 4096 * 2^16 = 268435456 bytes, which
// bounds the memory one lookup can ask for.
constexpr int kAttempts = 17;

struct PasswdFields {
    std::string name, passwd, gecos, home, shell;
    uint32_t uid = 0, gid = 0;
};

// A -1 in a numeric field stands for an empty field of the line, so it must not be taken for a day
// count.
struct ShadowFields {
    std::string name, passwd;
    long lastChange = -1, min = -1, max = -1, warn = -1, inactive = -1, expire = -1;
    unsigned long flag = 0;
};

// An id field as strtoul reads it ("-1" of the LDAP lines included).
bool ReadId(std::string_view text, uint32_t &id)
{
    // The text "-1" becomes 4294967295, the unsigned form of -1, so records without a real id
    // still unpack.
    if (text == "-1") {
        id = UINT32_MAX;
        return true;
    }
    uint64_t value = 0;
    if (!ParseLeadingDecimal(text, UINT32_MAX, value)) return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// A numeric shadow field: -1 when empty, else its decimal value (atoi).
long ShadowNumber(std::string_view text)
{
    if (text.empty()) return -1;
    // The view points into the middle of a longer line and has no terminator of its own, so it is
    // copied before atol reads it. Text without leading digits gives 0, not -1.
    return atol(std::string(text).c_str());
}

// Accepts exactly seven fields, so "bob:x:1026:100::/home/bob:/bin/sh" passes with an empty gecos.
// The ids are read before the strings are copied; when -1 is returned, out may already hold a new
// uid and must not be used.
int UnpackPasswd(const std::string &line, PasswdFields &out)
{
    std::vector<std::string_view> f = SplitFields(line);
    if (f.size() != 7) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    if (f[0].empty()) {
        VEMO_SET_ERR(VLIBERR_USER_RECORD);
        return -1;
    }
    if (!ReadId(f[2], out.uid) || !ReadId(f[3], out.gid)) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    out.name = f[0];
    out.passwd = f[1];
    out.gecos = f[4];
    out.home = f[5];
    out.shell = f[6];
    return 0;
}

// Expects nine fields, trailing empty ones included. Only the field count and the name can fail
// the line, since the numeric fields are converted without an error check. An empty flag field
// becomes 0, unlike the ages, which become -1.
int UnpackShadow(const std::string &line, ShadowFields &out)
{
    std::vector<std::string_view> f = SplitFields(line);
    if (f.size() != 9) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    if (f[0].empty()) {
        VEMO_SET_ERR(VLIBERR_USER_RECORD);
        return -1;
    }
    out.name = f[0];
    out.passwd = f[1];
    out.lastChange = ShadowNumber(f[2]);
    out.min = ShadowNumber(f[3]);
    out.max = ShadowNumber(f[4]);
    out.warn = ShadowNumber(f[5]);
    out.inactive = ShadowNumber(f[6]);
    out.expire = ShadowNumber(f[7]);
    out.flag = strtoul(std::string(f[8]).c_str(), nullptr, 10);
    return 0;
}

// Calls `lookup` with a buffer of 4096 bytes, doubled while it answers
// ERANGE, at most 17 times. The answer of the last call; ERANGE when the
// buffer was still too small.
template <typename Lookup>
int WithGrowingBuffer(std::vector<char> &buf, Lookup lookup)
{
    // The buffer belongs to the caller because the strings of the record found point into it; it
    // has to outlive every use of that record.
    buf.assign(kFirstBuffer, '\0');
    int r = ERANGE;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) buf.assign(buf.size() * 2, '\0');
        r = lookup(buf.data(), buf.size());
        if (r != ERANGE) break;
    }
    return r;
}

}  // namespace

bool PwReadLock::Take()
{
    if (VLIBCFileLock(FILE_LOCK_PW | FILE_LOCK_SHARED, 5) != 0) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return false;
    }
    // Set only once the lock is really taken, so that Release never unlocks a lock this object
    // does not hold.
    held_ = true;
    return true;
}

bool PwReadLock::Release()
{
    if (!held_) return true;
    // Cleared before the unlock is tried: a second Release does nothing and returns true, even if
    // the first one failed.
    held_ = false;
    if (VLIBCFileUnlock(FILE_LOCK_PW) != 0) {
        VEMO_SET_ERR(VLIBERR_UNLOCK);
        return false;
    }
    return true;
}

// Expects an upper-case name and an open database, with the lock held by the caller. The passwd
// line decides the rest: a user that is not local is built from it alone, while a local one also
// needs a shadow line and may have a misc line.
int UserDbGet(VEMO_USER_DB *db, const std::string &upper, VEMOUSER **ppUser)
{
    // The terminating NUL is part of the key, so "BOB" is looked up with 4 bytes. The cache build
    // stores its keys in the same form, and both sides have to change together.
    std::string key(upper.c_str(), upper.size() + 1);
    std::string line;
    if (!GetText(db->pName, key, line)) {
        VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
        return -1;
    }
    PasswdFields pw;
    if (UnpackPasswd(line, pw) != 0) return -1;
    if (user_type_get(pw.name.c_str()) != VEMO_USER_LOCAL) {
        // There is no shadow data for these users: the hash is null, the expiry is -1 and noChange
        // is 0. The gecos is passed on without colon decoding.
        return user_alloc(ppUser, pw.name.c_str(), nullptr, pw.uid, pw.gid, pw.gecos.c_str(), pw.home.c_str(),
                          pw.shell.c_str(), -1, 0, nullptr);
    }
    ShadowFields sp;
    if (!GetText(db->pShadow, key, line) || UnpackShadow(line, sp) != 0) return -1;

    int miscNum = 0;
    std::optional<std::string> misc;
    // The misc line is optional, but only VLIBERR_NOT_FOUND counts as its absence; another error
    // fails the lookup. From "bob:3:a:b" the number is 3 and the text "a:b", as only the first two
    // colons separate. Without a second colon the text stays unset and is passed as null.
    if (GetText(db->pMisc, key, line)) {
        size_t first = line.find(':');
        if (first == std::string::npos) {
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return -1;
        }
        miscNum = vemo::LeadingSignedInt(line.c_str() + first + 1);
        size_t second = line.find(':', first + 1);
        if (second != std::string::npos) misc = line.substr(second + 1);
    } else if (VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) {
        return -1;
    }

    std::string fullName(pw.gecos.size() + 1, '\0');
    int len = VLIBCStrDecodeColon(pw.gecos.c_str(), fullName.data(), fullName.size());
    if (len < 0) return -1;
    fullName.resize(static_cast<size_t>(len));

    // Both ages empty count as equal: the password may not be changed.
    int noChange = sp.min >= sp.max ? 1 : 0;
    if (user_alloc(ppUser, pw.name.c_str(), sp.passwd.c_str(), pw.uid, pw.gid, fullName.c_str(), pw.home.c_str(),
                   pw.shell.c_str(), static_cast<int>(sp.expire), noChange, misc ? misc->c_str() : nullptr) != 0)
        return -1;
    (*ppUser)->miscNum = miscNum;
    return 0;
}

// Runs fn on the open cache under the shared passwd lock. The database is closed before the lock
// is released, and a failed unlock turns even a successful fn into -1. pos is the caller's
// position, so an open error is recorded there and not here.
int WithUserDb(SourcePos pos, const std::function<int(VEMO_USER_DB *)> &fn)
{
    PwReadLock lock;
    if (!lock.Take()) return -1;
    VEMO_USER_DB *db = user_db_open();
    int ret = -1;
    if (!db) {
        VLIBCErrorStateSet(VLIBERR_OPEN, pos.file, pos.line);
    } else {
        ret = fn(db);
        user_db_close(db);
    }
    if (!lock.Release()) ret = -1;
    return ret;
}

bool UpperUserName(const char *szUserName, std::string &upper, SourcePos pos)
{
    if (UpperName(szUserName, kNameCap, upper)) return true;
    syslog(LOG_ERR, "%s:%d VLIBCUnicodeUTF8StrUpper failed, str=%s", pos.file, pos.line, szUserName);
    return false;
}

int UserGetLocal(const char *szUserName, VEMOUSER **ppUser)
{
    std::string upper;
    if (!UpperUserName(szUserName, upper, VEMO_HERE)) return -1;
    return WithUserDb(VEMO_HERE, [&](VEMO_USER_DB *db) { return UserDbGet(db, upper, ppUser); });
}

// Both reads happen under one lock, so the name found for the uid and the record read by that name
// come from the same hold of it. A name that is not local gives -1 here, although UserDbGet by
// itself would build a record for it.
int UserDbGetByUid(uint32_t uid, VEMOUSER **ppUser)
{
    return WithUserDb(VEMO_HERE, [&](VEMO_USER_DB *db) {
        int ret = -1;
        std::string upper;
        if (!GetText(db->pUid, IdKey(uid), upper)) VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
        else if (user_type_get(upper.c_str()) == VEMO_USER_LOCAL) ret = UserDbGet(db, upper, ppUser);
        return ret;
    });
}

// A non-null szUserName selects the search by name and uid is then ignored; null selects the
// search by uid.
int UserGetNss(const char *szUserName, uint32_t uid, VEMOUSER **ppUser)
{
    std::vector<char> buf;
    struct passwd pw;
    struct passwd *found = nullptr;
    int r = WithGrowingBuffer(buf, [&](char *b, size_t n) {
        return szUserName ? getpwnam_r(szUserName, &pw, b, n, &found) : getpwuid_r(uid, &pw, b, n, &found);
    });
    if (r == ERANGE) {
        if (szUserName) VEMO_LOG("getpwnam_r failed. [%s]. Too many buffer needed.", szUserName);
        else VEMO_LOG("getpwuid_r failed. [%u]. Too many buffer needed.", uid);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    if (r != 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    // The _r calls report a missing entry as success with a null result, so this test is needed
    // besides the one on r.
    if (!found) {
        VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
        return -1;
    }
    std::string name = pw.pw_name ? pw.pw_name : "";

    // The shadow lookup gets a buffer of its own, because the strings in pw still point into buf
    // and are needed for user_alloc at the end.
    std::vector<char> sbuf;
    struct spwd sp;
    struct spwd *shadow = nullptr;
    int sr = WithGrowingBuffer(sbuf, [&](char *b, size_t n) { return getspnam_r(name.c_str(), &sp, b, n, &shadow); });
    // A failed shadow lookup does not fail the user: the account is returned with a null hash,
    // expiry -1 and noChange 0.
    if (sr == ERANGE) {
        VEMO_LOG("getspnam_r failed. [%s]. Too many buffer needed.", name.c_str());
        shadow = nullptr;
    } else if (sr != 0) {
        shadow = nullptr;
    }
    const char *hash = nullptr;
    int expire = -1, noChange = 0;
    if (shadow) {
        hash = shadow->sp_pwdp;
        expire = static_cast<int>(shadow->sp_expire);
        // Shadow dates count days since the epoch, hence the 86400 seconds. At 1700000000 today is
        // 19675; with a last change on day 19670 and a minimum age of 7, 5 < 7 sets noChange to 1.
        long today = static_cast<long>(vemo::NowSeconds() / 86400);
        noChange = today - shadow->sp_lstchg < shadow->sp_min ? 1 : 0;
    }
    return user_alloc(ppUser, name.c_str(), hash, pw.pw_uid, pw.pw_gid, pw.pw_gecos, pw.pw_dir, pw.pw_shell, expire,
                      noChange, nullptr);
}

}  // namespace vemo::accounts
