// The local group cache: its files and the steps of its build.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_bdb_source.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "private/vemo_rewrite.h"
#include "vemo_accounts.h"
#include "vemo_by_name_allowed.h"
#include "vemo_group.h"
#include "vemo_valid_user.h"
#include "vlibc_lock.h"

namespace vemo::accounts {

namespace {

// Fills the group cache's name, id and desc files and describes that cache to the shared code,
// which reaches the build through the kind's function pointer. The build opens the user cache to
// normalise member lists, walks the group source into the name and id files, and adds the next
// gid, the LDAP names and the descriptions. The sources' times are stored last. These values index
// the handle array, so they must follow the order of the set's fields.
enum { kName, kId, kDesc };
// The set is read as an array of three handles; this checks its size but not the order of its
// fields.
static_assert(sizeof(VEMO_GROUP_DB) == 3 * sizeof(BdbHandle *));

// The caps count the closing NUL: an upper-cased group name may take 128 bytes, and one in the
// description source 127.
constexpr size_t kNameCap = 129;
constexpr size_t kLdapNameCap = 256;
constexpr size_t kDescNameCap = 128;
constexpr char kCurrentGid[] = "#CURRENT_GID";

// The member list without the members a group cannot hold, each dropped
// with a log line: groups ("@x"), and names that cannot be upper-cased (not
// UTF-8, too long), which no user of the cache has.
std::string KeptMembers(std::string_view members, size_t number)
{
    std::string kept;
    bool first = true;
    for (std::string_view m : SplitFields(members, ',')) {
        if (!m.empty() && m[0] == '@') {
            VEMO_LOG("%s line %zu: a group as a member is dropped", kGroup, number);
            continue;
        }
        std::string upper;
        if (!UpperName(m, kValidUserNameCap, upper)) {
            VEMO_LOG("%s line %zu: a member that is not UTF-8 or too long is dropped", kGroup, number);
            continue;
        }
        // The comma depends on what was kept, not on the position, so "@ops,ann,bob" gives
        // "ann,bob" with no leading comma.
        if (!first) kept += ',';
        kept += m;
        first = false;
    }
    return kept;
}

int GroupLinesBuild(BdbHandle *name, BdbHandle *id, VEMO_USER_DB *users, FILE *fp)
{
    // Kept apart from the walk's own answer, which is also true when the callback stops early; a
    // failed store is known only from here.
    int ret = 0;
    char *list = nullptr;
    size_t cbList = 0;
    // The domain state is the same for every group of the build.
    const ValidUserState state = ValidUserStateOf(nullptr, users);
    bool read_ok = ForEachLine(fp, [&](std::string_view line, size_t number) {
        if (!line.empty() && line[0] == '#') return true;
        std::vector<std::string_view> f = SplitFields(line);
        if (f.size() < 4) return true;
        // A line that cannot be taken costs its own group, not the cache.
        std::string upper;
        if (!UpperName(f[0], kNameCap, upper)) {
            SkipLine(kGroup, number, "the group name is not UTF-8 or too long");
            return true;
        }
        uint64_t gid = 0;
        if (!ParseLeadingDecimal(f[2], UINT32_MAX, gid)) {
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            SkipLine(kGroup, number, "the gid is not a number");
            return true;
        }
        // The three is for the colons after the first three fields. For "staff:x:101:ann,@ops" the
        // head is 5 + 1 + 3 + 3 = 12 bytes, "staff:x:101:", and the members begin right after it.
        size_t head = f[0].size() + f[1].size() + f[2].size() + 3;
        std::string members = KeptMembers(line.substr(head), number);
        if (ValidUserList(members.c_str(), &list, &cbList, nullptr, users, &state) != 0) {
            VEMO_LOG("VEMOUserGetValidUserList2() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
            ret = -1;
            return false;
        }
        // The group's own spelling stays in the value, while only the key is upper-cased; a NULL
        // list gives an empty member field.
        std::string value = std::string(line.substr(0, head)) + (list ? list : "");
        // The name key carries its NUL explicitly because SetText adds one to the value only. Gid
        // 101 of "staff" is stored under "0000000000000101" with the value "STAFF", which leads
        // back to the name record.
        if (SetText(name, std::string(upper.c_str(), upper.size() + 1), value) != 0 ||
            SetText(id, IdKey(static_cast<uint32_t>(gid)), upper) != 0) {
            VEMO_LOG("VLIBCBdbSet() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
            ret = -1;
            return false;
        }
        return true;
    });
    // One buffer serves every line, so it is freed once, after the walk and before either return.
    free(list);
    if (!read_ok) {
        VEMO_LOG("feof failed. errno=%d/%m", errno);
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    return ret;
}

int NextGidBuild(BdbHandle *id)
{
    // Must follow the group lines: without an index from 65536 to 95536 in the source, the highest
    // gid already stored is used.
    return NextIdBuild(id, kGroup, "_@GID__INDEX@_", 65536, 95536, kCurrentGid, VEMO_HERE);
}

int LdapBuild(BdbHandle *name)
{
    return LdapNamesBuild(name, kLdapGroup, kLdapNameCap, ":x:-1:", "errno=", "ldap group", VEMO_HERE);
}

int DescBuild(BdbHandle *desc)
{
    return ForEachSourceLine(
        kGroupDesc, "feof failed",
        [&](std::string_view line, size_t number) {
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                VEMO_LOG("%s format error, line %zu", kGroupDesc, number);
                return true;
            }
            std::string upper;
            if (!UpperName(line.substr(0, colon), kDescNameCap, upper)) {
                SkipLine(kGroupDesc, number, "the group name is not UTF-8 or too long");
                return true;
            }
            // The whole line is the value, name included. A failed store answers false, which ends
            // the walk with -1.
            return SetText(desc, std::string(upper.c_str(), upper.size() + 1), line) == 0;
        },
        VEMO_HERE);
}

int Build(BdbHandle **h)
{
    VEMO_USER_DB *users = user_db_open();
    if (!users) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // The sources' status before they are read: a change made while the
    // build reads is newer than what is recorded, and seen by the next check.
    struct stat group, desc;
    const char *unstatted = AccountFileStat(kGroup, &group) != 0      ? kGroup
                            : AccountFileStat(kGroupDesc, &desc) != 0 ? kGroupDesc
                                                                      : nullptr;
    // Saved at once, because the build steps before the report can change errno.
    const int statErr = errno;
    int ret = -1;
    {
        UniqueFile fp(vemo::OpenTextFile(kGroup));
        if (!fp) VEMO_SET_ERR(VLIBERR_OPEN);
        else ret = GroupLinesBuild(h[kName], h[kId], users, fp.get());
    }
    user_db_close(users);
    if (ret != 0) return -1;
    if (NextGidBuild(h[kId]) != 0) return -1;
    // An LDAP failure is logged but does not fail the build, so the local groups remain available.
    if (LdapBound() && LdapBuild(h[kName]) != 0) {
        VEMO_LOG_ERRSTATE("GroupDBLDAPBuild() failed! ");
        LogLdapBuildFailure();
    }
    if (DescBuild(h[kDesc]) != 0) return -1;
    if (unstatted) {
        VEMO_LOG("stat [%s] failed!! errno=%d/%s", unstatted, statErr, strerror(statErr));
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    // Reached only when both status calls succeeded, so both structs are filled.
    if (BdbSourceStampSet(h[kId], group) != 0 || BdbSourceStampSet(h[kName], group) != 0 ||
        BdbSourceStampSet(h[kDesc], desc) != 0) {
        VEMO_LOG("VLIBCBdbConfSyncTimeSet() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

}  // namespace

const CacheKind &GroupCacheKind()
{
    // Made on the first call and shared by later ones. The rename order 0, 2, 1 indexes the file
    // list above it, so the name file goes first, then desc, then id.
    static const CacheKind kind{
        VEMO_GROUP_DB_BASE,
        ".db.group.tmp",
        3,
        {{".name.3810", false, kName, kGroup},
         {".id.3810", true, kId, kGroup},
         {".desc.3810", false, kDesc, kGroupDesc}},
        {0, 2, 1},
        {{kName, kGroup}, {kDesc, kGroupDesc}},
        false,
        Build,
        "group",
        "VEMOGroupDBRebuild",
        "group_db_open_file",
        false,
        // Its build reads the user cache, whose rebuild takes FILE_LOCK_PW:
        // both are taken together, in the table's order.
        FILE_LOCK_PW | FILE_LOCK_GR,
    };
    return kind;
}

}  // namespace vemo::accounts
