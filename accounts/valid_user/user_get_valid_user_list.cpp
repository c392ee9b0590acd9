// user_get_valid_user_list: normalises an array of names against the user
// cache, opened here.
#include "private/vemo_log.h"
#include "vemo_valid_user.h"

extern "C" int user_get_valid_user_list(const char **pszNames, char **ppOut, size_t *pcbOut)
{
    if (!VEMO_ARG_OK(NULL != pszNames && NULL != ppOut && NULL != pcbOut, 0)) return -1;
    VEMO_USER_DB *db = user_db_open();
    if (!db) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    int ret = user_valid_user_list_build(pszNames, ppOut, pcbOut, nullptr, db);
    user_db_close(db);
    return ret;
}
