// wins_advconf_domain_set: the domain options into the [global] map, the
// "register nic" list kept to interfaces that exist.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_advconf.h"
#include "vemo_win_advconf.h"
#include "vlibc_string.h"

namespace {

// The registered interfaces that exist, joined again by ','; false on a
// failed split or filter.
bool FilteredNics(const char *nics, std::string &out)
{
    out.clear();
    if (!*nics) return true;
    SzList *list = VLIBCSzListAlloc(SZLIST_MIN_SIZE);
    if (!list) return false;
    bool ok = VLIBCStrSep(nics, ",", &list) >= 1 && wins_check_nic(&list) >= 0;
    char *joined = nullptr;
    size_t cb = 0;
    if (ok && list->nItem > 0) {
        ok = VLIBCSzListJoin(list, ",", &joined, &cb) > 0;
        if (ok) out = joined;
    }
    free(joined);
    VLIBCSzListFree(list);
    return ok;
}

}  // namespace

extern "C" int wins_advconf_domain_set(const VEMO_WIN_ADVCONF *pConf, SzHash **ppHash)
{
    using vemo::accounts::SetAdvKey;
    using vemo::accounts::YesNo;
    if (!VEMO_ARG_OK(NULL != pConf && NULL != ppHash, 0)) return -1;
    std::string given(pConf->szRegisterNic, strnlen(pConf->szRegisterNic, sizeof pConf->szRegisterNic));
    std::string nics;
    if (!FilteredNics(given.c_str(), nics)) return -1;
    std::string groups = std::to_string(pConf->winbindExpandGroups);
    const std::pair<const char *, const char *> keys[] = {
        {"enable nt4 enum", YesNo(pConf->blEnableNt4Enum)},
        {"server signing", YesNo(pConf->blServerSigning)},
        {"advanced_domain_option", YesNo(pConf->blAdvancedDomainOption)},
        {"register nic", nics.c_str()},
        {"winbind expand groups", groups.c_str()},
    };
    for (const auto &[key, value] : keys)
        if (!SetAdvKey(ppHash, key, value)) return -1;
    return 0;
}
