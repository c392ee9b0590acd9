// space_info_enum_by_type: the spaces whose type shares a bit with a mask.
#include "vemo_space.h"

extern "C" int space_info_enum_by_type(int typeMask, SPACE_INFO **ppList)
{
    SPACE_FILTER filter{};
    filter.pTypeMask = &typeMask;
    return space_info_enum(&filter, ppList);
}
