// VLIBCBdbCursorSetType: chooses the record the next cursor read returns.
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbCursorSetType(BdbHandle *pDb, int type)
{
    if (!pDb || type < BDB_CURSOR_AT_KEY || type > BDB_CURSOR_PREV) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pDb->cursorType = type;
    return 0;
}
