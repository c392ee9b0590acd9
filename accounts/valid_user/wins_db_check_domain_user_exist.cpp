// wins_db_check_domain_user_exist: a domain user's spelling in the domain
// user database (one table per domain).
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_valid_user.h"

namespace {

// Takes a full DOMAIN\name, looks it up in the table named after the part before the backslash and
// copies out the name as it is stored there. The match ignores ASCII case, so the stored spelling
// can differ from the one asked for. The result is 1 for a copied name, 0 when none is delivered
// and -1 for a bad argument.
constexpr size_t kDomainMax = 1023;

}  // namespace

extern "C" int wins_db_check_domain_user_exist(sqlite3 *pDomainDb, const char *szName, char *szRealName,
                                               size_t cbRealName)
{
    if (!VEMO_ARG_OK(((void *)0) != pDomainDb, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szRealName, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbRealName, cbRealName)) return -1;
    const char *slash = strchr(szName, '\\');
    // Without a backslash there is no table to search; this 0 comes with no error code set.
    if (!slash) return 0;
    size_t cchDomain = static_cast<size_t>(slash - szName);
    if (cchDomain > kDomainMax) cchDomain = kDomainMax;
    std::string domain(szName, cchDomain);
    // %Q puts both texts in single quotes and doubles the quotes inside them, so a name with an
    // apostrophe stays one literal.
    char *sql = sqlite3_mprintf("SELECT Name FROM %Q WHERE Name=%Q COLLATE NOCASE", domain.c_str(), szName);
    if (!sql) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return 0;
    }
    char **rows = nullptr;
    int nRow = 0, nCol = 0;
    char *err = nullptr;
    // The array starts with the column headings: with one column, rows[0] is "Name" and
    // rows[nCol], here rows[1], is the first match.
    int rc = sqlite3_get_table(pDomainDb, sql, &rows, &nRow, &nCol, &err);
    sqlite3_free(sql);
    int found = 0;
    if (rc != SQLITE_OK) {
        VEMO_LOG("get table error: %s\n", err ? err : sqlite3_errstr(rc));
    } else if (nRow < 1 || nCol < 1 || !rows[nCol]) {
        VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
    } else if (strlen(rows[nCol]) >= cbRealName) {
        // The terminator needs room too: a name of 8 bytes asks for a cbRealName of at least 9.
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
    } else {
        strcpy(szRealName, rows[nCol]);
        found = 1;
    }
    sqlite3_free(err);
    sqlite3_free_table(rows);
    return found;
}
