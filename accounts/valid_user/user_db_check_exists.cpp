// user_db_check_exists: whether a user exists, with its stored spelling.
#include <string>

#include "private/vemo_guarded.h"
#include "vemo_spelling.h"
#include "vemo_valid_user.h"

// Sends domain names to USERGetRealUsername and looks others up in the given cache; as
// USERGetRealUsername calls back here for non-domain names only, the two do not loop.
extern "C" int user_db_check_exists(VEMO_USER_DB *pUserDb, const char *szUpperName, size_t cchName, char *szOut,
                                    size_t cbOut)
try {
    if (!VEMO_ARG_OK(NULL != pUserDb && NULL != szUpperName && (NULL != szOut || 0 == cbOut), 0)) return 0;
    std::string name(szUpperName, cchName);
    if (user_type_get(name.c_str()) != VEMO_USER_DOMAIN)
        return vemo::accounts::StoredSpelling(pUserDb->pName, name.c_str(), cchName, szOut, cbOut,
                                              VLIBERR_USER_NOT_FOUND);
    if (szOut) return USERGetRealUsername(name.c_str(), szOut, cbOut) == 0 ? 1 : 0;
    // USERGetRealUsername rejects a null output, so a caller wanting only a yes or no gets a
    // scratch buffer.
    char real[1024];
    return USERGetRealUsername(name.c_str(), real, sizeof real) == 0 ? 1 : 0;
}
VEMO_GUARD_END(0)
