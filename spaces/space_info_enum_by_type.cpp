// space_info_enum_by_type: placeholder; answers as a box without storage
// spaces.
#include <stddef.h>

#include "private/vemo_log.h"
#include "vemo_space.h"

extern "C" int space_info_enum_by_type(int typeMask, SPACE_INFO **ppList)
{
    (void)typeMask;
    if (!ppList || *ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}
