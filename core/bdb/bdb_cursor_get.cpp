// VLIBCBdbCursorGet: reads the record at the cursor, optionally passing over
// the bookkeeping records.
#include <db_185.h>
#include <errno.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

namespace {

// Turns the handle's cursorType into the library's seq flag, steps to a record and copies its key
// and value into the caller's buffers. The type stays in the handle between calls and changes here
// only when a bookkeeping record is passed over, so a caller walking on from the first record sets
// the next type itself.
u_int SeqFlag(int type)
{
    switch (type) {
    case BDB_CURSOR_AT_KEY:
        return R_CURSOR;
    case BDB_CURSOR_FIRST:
        return R_FIRST;
    case BDB_CURSOR_LAST:
        return R_LAST;
    case BDB_CURSOR_PREV:
        return R_PREV;
    default:
        return R_NEXT;
    }
}

}  // namespace

extern "C" int VLIBCBdbCursorGet(BdbHandle *pDb, int skipSpecial, void **ppKey, size_t *pcbKey, void **ppData,
                                 size_t *pcbData)
{
    if (!pDb || !pDb->db || !ppKey || !pcbKey || !ppData || !pcbData) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DB *db = static_cast<DB *>(pDb->db);
    for (;;) {
        DBT key = {nullptr, 0};
        DBT val = {nullptr, 0};
        if (pDb->cursorType == BDB_CURSOR_AT_KEY) {
            // *ppKey is input here as well as output: the key to seek, replaced below by the key
            // found.
            key.data = *ppKey;
            key.size = *ppKey ? *pcbKey : 0;
        }
        int r = db->seq(db, &key, &val, SeqFlag(pDb->cursorType));
        if (r < 0) {
            int err = errno;
            VEMO_LOG("errno=%d/%m, db->seq failed.", err);
            VEMO_SET_ERR(vemo::BdbErrnoCode(err, VLIBERR_DB_GET, false, false));
            return -1;
        }
        if (r > 0) {
            VEMO_SET_ERR(VLIBERR_DB_END);
            return -1;
        }
        bool special = key.size > 0 && static_cast<const char *>(key.data)[0] == '#';
        if (skipSpecial == 1 && special) {
            // Seeking the same position again would return the same '#' record for ever, so the
            // walk goes on from it: forwards, or backwards from the last.
            if (pDb->cursorType == BDB_CURSOR_FIRST || pDb->cursorType == BDB_CURSOR_AT_KEY)
                pDb->cursorType = BDB_CURSOR_NEXT;
            else if (pDb->cursorType == BDB_CURSOR_LAST) pDb->cursorType = BDB_CURSOR_PREV;
            continue;
        }
        BdbDbt k = {key.data, key.size};
        BdbDbt v = {val.data, val.size};
        // Keys are stored plain, values scrambled, hence decode 0 and 1.
        if (VLIBCBdbDbtCopyout(&k, ppKey, pcbKey, 0) != 0) return -1;
        if (VLIBCBdbDbtCopyout(&v, ppData, pcbData, 1) != 0) return -1;
        return 0;
    }
}
