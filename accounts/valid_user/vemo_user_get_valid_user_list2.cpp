// VEMOUserGetValidUserList2: normalises a comma-separated user list.
#include <vector>

#include "private/vemo_guarded.h"
#include "vemo_accounts.h"
#include "vemo_valid_user.h"

namespace vemo::accounts {

// Splits the text at commas and hands the pieces to ValidUserListBuild as a null-terminated
// pointer array; with a null state the builder works it out itself.
int ValidUserList(const char *szList, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb, VEMO_USER_DB *pUserDb,
                  const ValidUserState *state)
{
    if (!VEMO_ARG_OK(NULL != szList && NULL != ppOut && NULL != pcbOut && NULL != pUserDb, 0)) return -1;
    // Every item, empty ones included; names are not trimmed.
    std::vector<std::string> items;
    for (std::string_view item : SplitFields(szList, ',')) items.emplace_back(item);
    // The pointers are taken only after items is complete, since a growing vector moves its
    // strings and can leave c_str() pointers dangling.
    std::vector<const char *> names;
    for (const std::string &item : items) names.push_back(item.c_str());
    // The builder has no count and stops at this null.
    names.push_back(nullptr);
    return ValidUserListBuild(names.data(), ppOut, pcbOut, pGroupDb, pUserDb, state);
}

}  // namespace vemo::accounts

extern "C" int VEMOUserGetValidUserList2(const char *szList, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *pGroupDb,
                                         VEMO_USER_DB *pUserDb)
try {
    return vemo::accounts::ValidUserList(szList, ppOut, pcbOut, pGroupDb, pUserDb, nullptr);
}
VEMO_GUARD_END(-1)
