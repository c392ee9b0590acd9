// Lists through a sequence of operations: each step is an operation byte,
// an index byte and a text up to the next newline. Every few steps the list
// goes through its stored image and back.
#include <stdlib.h>

#include <string>

#include "fuzz_kit.h"
#include "vlibc_bdb.h"
#include "vlibc_szlist.h"

// One working list goes through the steps, while a second, holding "b" and "a", is only the other
// operand of the And and Or cases. Calls given the address of the working list can replace it, and
// the And and image cases assign it anew, so nothing may keep an older pointer from one step to
// the next. Results of the calls are mostly ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    SzList *list = VLIBCSzListAlloc(in.Byte());
    SzList *other = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&other, "b");
    VLIBCSzListPush(&other, "a");
    // The null test matters because the And case stores whatever it gets back, and a later step
    // would then read through a null list. The cap of 256 bounds the time a long input can take.
    for (int step = 0; list && !in.Empty() && step < 256; step++) {
        const uint8_t op = in.Byte();
        // The signed cast turns bytes from 128 up into negative indexes: 0xFF becomes -1.
        const int idx = static_cast<int8_t>(in.Byte());
        const std::string text = in.Line();
        switch (op % 16) {
        case 0:
            VLIBCSzListPush(&list, text.c_str());
            break;
        case 1:
            VLIBCSzListPushFront(&list, text.c_str());
            break;
        case 2:
            VLIBCSzListInsert(&list, idx, text.c_str());
            break;
        case 3:
            VLIBCSzListSet(&list, idx, text.c_str());
            break;
        case 4:
            VLIBCSzListRemove(list, idx);
            break;
        case 5:
            VLIBCSzListRemoveFirst(list);
            break;
        case 6:
            VLIBCSzListRemoveLast(list);
            break;
        case 7:
            VLIBCSzListCompact(list);
            break;
        case 8:
            VLIBCSzListFind(list, text.c_str());
            break;
        case 9:
            VLIBCSzListCaseFind(list, text.c_str());
            break;
        case 10:
            VLIBCSzListSort(list, idx & 1 ? SZLIST_SORT_STRCMP : SZLIST_SORT_CASE);
            break;
        case 11: {
            char *buf = nullptr;
            size_t cb = 0;
            VLIBCSzListJoin(list, text.c_str(), &buf, &cb);
            free(buf);
            break;
        }
        case 12:
            list = VLIBCSzListAnd(list, other, 0);
            break;
        case 13:
            VLIBCSzListOr(&list, other, 0);
            break;
        case 14:
            // Copies the list's own first text over another item, so the source may lie in the
            // storage being changed. The remainder keeps the index in range: 7 with 3 items sets
            // item 1.
            if (list->nItem > 0 && idx >= 0) VLIBCSzListSet(&list, idx % list->nItem, VLIBCSzListGet(list, 0));
            break;
        default: {
            void *img = VLIBCListDBPack(list, static_cast<size_t>(list->cbTotal));
            if (img) {
                // The size is read from the old list again, so that list must still be alive here.
                // It is freed only once the unpacked copy exists; a failed unpack carries on with
                // the old one.
                SzList *back = VLIBCListDBUnpack(img, static_cast<size_t>(list->cbTotal));
                free(img);
                if (back) {
                    VLIBCSzListFree(list);
                    list = back;
                }
            }
        }
        }
    }
    VLIBCSzListFree(list);
    VLIBCSzListFree(other);
    return 0;
}
