// service_home_check_result_alloc: makes or grows a home-check result block
// and fills it from the "user name" and "home path" of a table.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_service_home.h"
#include "vlibc_string.h"

// Packs a result header and its two strings into one block, so a single free releases everything.
// *ppResult must be NULL or a block from an earlier call, whose cbSize tells how much room can be
// reused. Growing may move the block, so pointers taken from it before the call must not be used
// afterwards.
extern "C" int service_home_check_result_alloc(SERVICE_HOME_CHECK_RESULT **ppResult, const SzHash *pszConf)
{
    if (!VEMO_ARG_OK(((void *)0) != ppResult, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pszConf, 0)) return -1;
    const char *szUser = VLIBCSzHashGetValue(pszConf, SZK_SERVICE_HOME_USER_NAME);
    const char *szHome = VLIBCSzHashGetValue(pszConf, SZK_SERVICE_HOME_HOME_PATH);
    if (!szUser || !szHome) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const size_t cbUser = strlen(szUser) + 1;
    const size_t cbHome = strlen(szHome) + 1;
    // Both lengths count their NUL: "amy" and "/h/amy" need 4 + 7 bytes after the header.
    const size_t cbNeed = sizeof(SERVICE_HOME_CHECK_RESULT) + cbUser + cbHome;
    size_t cbHave = *ppResult ? static_cast<size_t>((*ppResult)->cbSize) : 0;
    void *pBlock = *ppResult;
    if (VLIBCCheckAndRealloc(&pBlock, &cbHave, cbNeed) != 0) {
        *ppResult = static_cast<SERVICE_HOME_CHECK_RESULT *>(pBlock);
        VEMO_LOG_ERRSTATE("VLIBCCheckAndRealloc() failed! ");
        return -1;
    }
    auto *pResult = static_cast<SERVICE_HOME_CHECK_RESULT *>(pBlock);
    *ppResult = pResult;
    memset(pResult, 0, sizeof *pResult);
    // The memset has just cleared cbSize; the next call needs the capacity back.
    pResult->cbSize = static_cast<int>(cbHave);
    char *pText = reinterpret_cast<char *>(pResult + 1);
    pResult->szUserName = pText;
    memcpy(pText, szUser, cbUser);
    pResult->szHomePath = pText + cbUser;
    memcpy(pText + cbUser, szHome, cbHome);
    return 0;
}
