// space_meta_search: the first space meta record a filter selects.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

namespace {

// Walks a chain already in memory and stops at the first record that equals the filter in its
// non-empty fields. The record handed out through ppFound still belongs to the chain and must not
// be freed on its own.
bool Holds(const char *want, const char *have) { return !want || !*want || strcmp(want, have) == 0; }

}  // namespace

extern "C" int space_meta_search(const SPACE_META_FILTER *pFilter, SPACE_META *pList, SPACE_META **ppFound)
{
    if (!VEMO_ARG_OK(NULL != pFilter, 0)) return 0;
    for (SPACE_META *m = pList; m; m = m->next) {
        if (Holds(pFilter->szName, m->szName) && Holds(pFilter->szDescription, m->szDescription) &&
            Holds(pFilter->szReuseSpaceId, m->szReuseSpaceId)) {
            if (ppFound) *ppFound = m;
            return 1;
        }
    }
    return 0;
}
