// VLIBCListDBSet: stores a list as a bookkeeping record ('#' before its name).
#include "vlibc_bdb.h"

extern "C" int VLIBCListDBSet(BdbHandle *pDb, const char *szName, const SzList *pList)
{
    return VLIBCListDBSetEx(pDb, szName, pList, 1);
}
