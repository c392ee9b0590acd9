// user_valid_user_list_build: drops "nobody", repeats and unknown names and
// writes the others in their stored spelling, groups as "@name".
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <set>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_samba_state.h"
#include "vemo_valid_user.h"
#include "vlibc_string.h"

namespace vemo::accounts {

// Turns a null-terminated array of names into one comma-separated string in the caller's buffer.
// ValidUserStateOf settles, before the loop, whether domain users count and whether either cache's
// domain data is stale; ValidUserListBuild then filters each name by that state and keeps the
// survivors in input order. A name not found is dropped, but a failed upper-casing, or a group
// name that needs a group cache when none was given, fails the whole call.
ValidUserState ValidUserStateOf(VEMO_GROUP_DB *groups, VEMO_USER_DB *users)
{
    ValidUserState state;
    state.userStale = wins_bdb_is_need_to_rebuild(users->pName) == 1;
    state.groupStale = groups && wins_bdb_is_need_to_rebuild(groups->pName) == 1;
    char realm[256];
    int inDomain = 0, fileService = 0;
    // A failed query counts as not in a domain, so domain names are then dropped.
    if (WINIQuery1(realm, sizeof realm, &inDomain, &fileService) != 0) inDomain = fileService = 0;
    state.domainUsers = inDomain == 1 && fileService == 1;
    return state;
}

int ValidUserListBuild(const char **pszNames, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb,
                       VEMO_USER_DB *pUserDb, const ValidUserState *pState)
{
    if (!VEMO_ARG_OK(NULL != pszNames && NULL != ppOut && NULL != pcbOut && NULL != pUserDb, 0)) return -1;
    constexpr size_t kNameCap = kValidUserNameCap;
    std::vector<std::string> kept;
    std::set<std::string> seen;
    const ValidUserState state = pState ? *pState : ValidUserStateOf(pGroupDb, pUserDb);
    const bool userStale = state.userStale, groupStale = state.groupStale, domainUsers = state.domainUsers;

    std::string spelling(kNameCap, '\0');
    for (const char **p = pszNames; *p; ++p) {
        const char *name = *p;
        if (strcasecmp(name, "nobody") == 0) continue;
        bool domain = user_type_get(name) == VEMO_USER_DOMAIN;
        if (domain && !domainUsers) continue;
        std::string upper;
        if (!UpperName(name, kNameCap, upper)) {
            VEMO_LOG("VLIBCUnicodeUTF8StrUpper failed, str=%s", name);
            return -1;
        }
        // Comparing upper-cased names makes "Bob" and "BOB" repeats; the '@' stays in the key, so
        // group "@bob" remains distinct from user "bob".
        if (!seen.insert(upper).second) continue;
        if (name[0] == '@') {
            if (!pGroupDb) {
                VEMO_SET_ERR(VLIBERR_BAD_DATA);
                return -1;
            }
            // With stale domain data a domain group is kept as typed, without a lookup; other
            // groups are looked up without the '@'.
            if (domain && groupStale) kept.emplace_back(name);
            else if (group_db_check_exists(pGroupDb, upper.c_str() + 1, upper.size() - 1, spelling.data(),
                                           spelling.size()) == 1)
                kept.push_back("@" + std::string(spelling.c_str()));
        } else if (domain && userStale) {
            kept.emplace_back(name);
        } else if (user_db_check_exists(pUserDb, upper.c_str(), upper.size(), spelling.data(), spelling.size()) == 1) {
            kept.emplace_back(spelling.c_str());
        }
    }
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) joined += ',';
        joined += kept[i];
    }
    // Kept names "bob" and "@staff" join to 10 characters, so 11 bytes are asked for; an empty
    // list still asks for 1 and gives an empty string.
    if (VLIBCCheckAndRealloc(reinterpret_cast<void **>(ppOut), pcbOut, joined.size() + 1) != 0) return -1;
    memset(*ppOut, 0, *pcbOut);
    memcpy(*ppOut, joined.c_str(), joined.size() + 1);
    return 0;
}

}  // namespace vemo::accounts

extern "C" int user_valid_user_list_build(const char **pszNames, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb,
                                          VEMO_USER_DB *pUserDb)
try {
    return vemo::accounts::ValidUserListBuild(pszNames, ppOut, pcbOut, pGroupDb, pUserDb, nullptr);
}
VEMO_GUARD_END(-1)
