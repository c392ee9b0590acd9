// Stored list images as bytes: an image that is accepted must behave as a
// list, through reading, growth and packing again.
#include <stdlib.h>

#include <string>

#include "fuzz_kit.h"
#include "vlibc_bdb.h"
#include "vlibc_szlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SzList *list = VLIBCListDBUnpack(data, size);
    if (!list) return 0;
    for (int i = 0; i < list->nItem; i++) VLIBCSzListGet(list, i);
    VLIBCSzListFind(list, "x");
    // Growth moves every text into a new block.
    VLIBCSzListPush(&list, std::string(static_cast<size_t>(list->cbTotal), 'g').c_str());
    void *img = VLIBCListDBPack(list, static_cast<size_t>(list->cbTotal));
    free(img);
    VLIBCSzListFree(list);
    return 0;
}
