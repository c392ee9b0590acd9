// space_meta_get: the space meta records of one space.
#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Appends the records named szName to *ppList through space_meta_enum and returns 0; finding none
// is an error here, reported as -1 with VLIBERR_SECTION.
extern "C" int space_meta_get(const char *szName, SPACE_META **ppList)
{
    if (!VEMO_ARG_OK(NULL != szName && NULL != ppList, 0)) return -1;
    SPACE_META_FILTER filter{szName, nullptr, nullptr};
    const int count = space_meta_enum(&filter, ppList);
    if (count < 0) return -1;
    if (count == 0) {
        VEMO_SET_ERR(VLIBERR_SECTION);
        return -1;
    }
    return 0;
}
