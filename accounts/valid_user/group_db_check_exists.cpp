// group_db_check_exists: whether a group exists, with its stored spelling.
#include <string>

#include "private/vemo_guarded.h"
#include "vemo_spelling.h"
#include "vemo_valid_user.h"

// Looks an upper-cased group name up in the group cache, answering 1 when it is found and 0
// otherwise, bad arguments included.
extern "C" int group_db_check_exists(VEMO_GROUP_DB *pGroupDb, const char *szUpperName, size_t cchName, char *szOut,
                                     size_t cbOut)
try {
    if (!VEMO_ARG_OK(NULL != pGroupDb && NULL != szUpperName && (NULL != szOut || 0 == cbOut), 0)) return 0;
    // The copy puts a null at name[cchName], which StoredSpelling reads as part of the key.
    std::string name(szUpperName, cchName);
    return vemo::accounts::StoredSpelling(pGroupDb->pName, name.c_str(), cchName, szOut, cbOut,
                                          VLIBERR_GROUP_NOT_FOUND);
}
VEMO_GUARD_END(0)
