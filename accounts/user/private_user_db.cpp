// The local user cache: its files and the steps of its build.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_bdb_source.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_accounts.h"
#include "vemo_by_name_allowed.h"
#include "vemo_user.h"
#include "vlibc_string.h"
#include "vlibc_szlist.h"
#include "vlibc_lock.h"

namespace vemo::accounts {

namespace {

// Builds the databases of the local user cache from the account files and describes the cache to
// the common cache code through UserCacheKind. Build records the sources' status, fills the
// databases one after another and stamps them last. Most line readers share a pattern: split the
// line, upper-case the user name for the key, store the line, and skip a bad line without giving
// up the rest. The slot numbers tie the handles, the stamps and the file table together.
enum { kSlotName, kSlotUid, kSlotSmb, kSlotMisc, kSlotShadow, kSlotAppPriv };
// The slots index an array of handles, so VEMO_USER_DB must have the size of exactly six handle
// pointers. A field added to it stops the compilation here until the slots follow.
static_assert(sizeof(VEMO_USER_DB) == 6 * sizeof(BdbHandle *));

constexpr size_t kNameCap = 492;
constexpr size_t kLdapNameCap = 984;
constexpr char kCurrentUid[] = "#CURRENT_UID";

// A uid field: leading digits as strtoul reads them.
bool ReadId(std::string_view text, uint32_t &id)
{
    uint64_t value = 0;
    if (!ParseLeadingDecimal(text, UINT32_MAX, value)) return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// Each usable line is stored twice: whole under its upper-case name, and as that name under its
// uid. A lookup by uid therefore takes two steps, from uid to name and from name to line.
int PasswdBuild(BdbHandle *name, BdbHandle *uid)
{
    return ForEachSourceLine(
        kPasswd, "feof failed",
        [&](std::string_view line, size_t number) {
            std::vector<std::string_view> f = SplitFields(line);
            // A short line is passed over without a log entry; the uid in f[2] is read only after
            // this check.
            if (f.size() < 4) return true;
            std::string upper;
            uint32_t id = 0;
            // A line that cannot be taken costs its own user, not the cache.
            if (!UpperName(f[0], kNameCap, upper)) {
                SkipLine(kPasswd, number, "the user name is not UTF-8 or too long");
                return true;
            }
            if (!ReadId(f[2], id)) {
                VEMO_SET_ERR(VLIBERR_BAD_DATA);
                SkipLine(kPasswd, number, "the uid is not a number");
                return true;
            }
            // The key carries its terminating NUL, as the lookup side expects; without it no user
            // would be found.
            std::string key(upper.c_str(), upper.size() + 1);
            // A store that fails returns false, unlike a bad line, because the cache itself could
            // not be written.
            if (SetText(name, key, line) != 0 || SetText(uid, IdKey(id), upper) != 0) {
                VEMO_LOG("VLIBCBdbSet() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
                return false;
            }
            return true;
        },
        VEMO_HERE);
}

int NextUidBuild(BdbHandle *uid)
{
    return NextIdBuild(uid, kUserConf, "_@UID__INDEX@_", 1024, 5120, kCurrentUid, VEMO_HERE);
}

int LdapBuild(BdbHandle *name)
{
    // The suffix completes a name to a seven-field passwd line, "bob:x:-1:-1:::", which the
    // lookup's unpacking accepts. Both ids are -1, and gecos, home and shell are empty.
    return LdapNamesBuild(name, kLdapUser, kLdapNameCap, ":x:-1:-1:::", "", "LDAP user", VEMO_HERE);
}

// Serves the shadow, user configuration and smbpasswd sources alike. The line is stored whole,
// name included, so readers have to count the name as the first field.
int GetLineBuild(BdbHandle *db, const char *path)
{
    return ForEachSourceLine(
        path, "Fail to read the end of the file",
        [&](std::string_view line, size_t number) {
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                // The lines may hold hashes: only where the line is, never its text.
                VEMO_LOG("%s format error, line %zu", path, number);
                return true;
            }
            std::string upper;
            if (!UpperName(line.substr(0, colon), kNameCap, upper)) {
                SkipLine(path, number, "the user name is not UTF-8 or too long");
                return true;
            }
            if (SetText(db, std::string(upper.c_str(), upper.size() + 1), line) != 0) {
                return false;
            }
            return true;
        },
        VEMO_HERE);
}

// Turns each line into a sorted list of its decoded fields after the name. Two outcomes are kept
// apart: keep drops only the current line, while ret marks a failure of memory or storage and ends
// the build.
int AppPrivBuild(BdbHandle *db)
{
    int ret = 0;
    return ForEachSourceLine(
        kAppPrivilege, nullptr,
        [&](std::string_view line, size_t number) {
            if (line.empty()) return true;
            std::vector<std::string_view> f = SplitFields(line);
            std::string upper;
            if (f[0].empty() || !UpperName(f[0], kNameCap, upper)) {
                SkipLine(kAppPrivilege, number, "the user name is empty, not UTF-8 or too long");
                return true;
            }
            SzList *list = VLIBCSzListAlloc(SZLIST_MIN_SIZE);
            if (!list) {
                ret = -1;
                return false;
            }
            // Set while the list is still empty, so that the sort order is in place for all the
            // pushes below.
            VLIBCSzListSort(list, SZLIST_SORT_STRCMP);
            bool keep = true;
            for (size_t i = 1; keep && i < f.size(); ++i) {
                std::string field(f[i]);
                std::string out(field.size() + 1, '\0');
                if (VLIBCStrDecodeColon(field.c_str(), out.data(), out.size()) < 0) {
                    keep = false;  // a field that does not decode drops the line
                } else if (VLIBCSzListPush(&list, out.c_str()) < 0) {
                    // The loop runs on after a failed push, but the check of ret below keeps the
                    // incomplete list from being stored.
                    ret = -1;
                }
            }
            // The key is the name as the file spells it; the upper-case form above only tests that
            // the name can be used.
            if (ret == 0 && keep && VLIBCListDBSetEx(db, std::string(f[0]).c_str(), list, 0) != 0) ret = -1;
            VLIBCSzListFree(list);
            return ret == 0;
        },
        VEMO_HERE);
}

// The passwd file appears twice because it feeds both the name and the uid database, and each
// database gets its own stamp. The status arrays are parallel to this table, entry i belonging to
// kStamped[i].
constexpr CacheSource kStamped[] = {{kSlotName, kPasswd},   {kSlotUid, kPasswd},    {kSlotShadow, kShadow},
                                    {kSlotMisc, kUserConf}, {kSlotSmb, kSmbPasswd}, {kSlotAppPriv, kAppPrivilege}};
constexpr size_t kStampedCount = sizeof kStamped / sizeof kStamped[0];

// The sources' status, taken before the build reads them: a change made
// while it reads is newer than what is recorded, and seen by the next check.
// The status record by a name of its own: "stat (" reads as the call.
using FileStatus = struct stat;

bool StatSources(FileStatus (&st)[kStampedCount])
{
    for (size_t i = 0; i < kStampedCount; ++i) {
        if (AccountFileStat(kStamped[i].path, &st[i]) != 0) {
            VEMO_LOG("stat [%s] failed!! errno=%d/%m", kStamped[i].path, errno);
            VEMO_SET_ERR(VLIBERR_STAT);
            return false;
        }
    }
    return true;
}

int ConfSyncTimeSet(BdbHandle **h, const FileStatus (&st)[kStampedCount])
{
    for (size_t i = 0; i < kStampedCount; ++i) {
        if (BdbSourceStampSet(h[kStamped[i].slot], st[i]) != 0) {
            VEMO_LOG("VLIBCBdbConfSyncTimeSet() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
            return -1;
        }
    }
    return 0;
}

// Any step but the LDAP one ends the build with -1 when it fails, and the steps after it do not
// run.
int Build(BdbHandle **h)
{
    RootEuid root(VEMO_HERE);
    struct stat sources[kStampedCount];
    // A failure here is only remembered: the databases are still filled, but the missing stamps
    // make the build return -1 at the end.
    const bool statted = StatSources(sources);
    if (PasswdBuild(h[kSlotName], h[kSlotUid]) != 0) {
        VEMO_LOG("UserDBPasswdBuild() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    if (NextUidBuild(h[kSlotUid]) != 0) {
        VEMO_LOG("UserDBNextUidBuild() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    // LDAP users are an addition: if they cannot be read, the failure is logged and the cache is
    // still built with the local users.
    if (LdapBound() && LdapBuild(h[kSlotName]) != 0) {
        VEMO_LOG_ERRSTATE("UserDBLDAPBuild() failed! VemoErr=");
        LogLdapBuildFailure();
    }
    const std::pair<int, const char *> lines[] = {
        {kSlotShadow, kShadow}, {kSlotMisc, kUserConf}, {kSlotSmb, kSmbPasswd}};
    for (const auto &[slot, path] : lines) {
        if (GetLineBuild(h[slot], path) != 0) {
            VEMO_LOG("UserDBGetLineBuild() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
            return -1;
        }
    }
    if (AppPrivBuild(h[kSlotAppPriv]) != 0) {
        VEMO_LOG("UserDBAppPrivBuild() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    // Stamping comes last, so a build that failed in an earlier step never marks its databases as
    // matching their sources.
    if (!statted || ConfSyncTimeSet(h, sources) != 0) {
        VEMO_LOG("UserDbConfSyncTimeSet() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

}  // namespace

const CacheKind &UserCacheKind()
{
    // Created on the first call and shared by all later ones, so the returned reference stays
    // valid. The file entries do not follow the slot order (".misc.3810" is the second entry but
    // belongs to slot 3), which is why each names its slot. FILE_LOCK_PW is the same lock that
    // PwReadLock takes in shared mode for lookups.
    static const CacheKind kind{
        VEMO_USER_DB_BASE,
        ".db.user.tmp",
        6,
        {{".name.3810", false, kSlotName, kPasswd},
         {".misc.3810", false, kSlotMisc, kUserConf},
         {".shadow.3810", false, kSlotShadow, kShadow},
         {".smb.3810", false, kSlotSmb, kSmbPasswd},
         {".uid.3810", true, kSlotUid, kPasswd},
         {".appprivilege.3810", false, kSlotAppPriv, kAppPrivilege}},
        {0, 1, 2, 3, 4, 5},
        {{kSlotName, kPasswd}, {kSlotMisc, kUserConf}, {kSlotShadow, kShadow}, {kSlotAppPriv, kAppPrivilege}},
        true,
        Build,
        "user",
        "VEMOUserDBRebuild",
        "VEMOUserDBOpenFile",
        true,
        FILE_LOCK_PW,
    };
    return kind;
}

}  // namespace vemo::accounts
