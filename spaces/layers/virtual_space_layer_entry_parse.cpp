// virtual_space_layer_entry_parse: an entry of the layer status file into
// the layer hash and a list of items.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "vemo_vspace_table.h"

namespace {

// One heap block holding the item and its two texts.
VSPACE_LAYER_ITEM *NewItem(std::string_view name, std::string_view value)
{
    // Each text gets one byte for its terminator: a 5-byte name and an 8-byte value add 6 + 9
    // bytes. calloc has already zeroed those bytes, so the copies below need not write them, and
    // one free releases item and texts together.
    const size_t cb = sizeof(VSPACE_LAYER_ITEM) + name.size() + 1 + value.size() + 1;
    auto *item = static_cast<VSPACE_LAYER_ITEM *>(calloc(1, cb));
    if (!item) return nullptr;
    char *texts = reinterpret_cast<char *>(item + 1);
    item->szName = texts;
    memcpy(item->szName, name.data(), name.size());
    item->szValue = texts + name.size() + 1;
    memcpy(item->szValue, value.data(), value.size());
    const VSPACE_LAYER_IMPL *row = nullptr;
    for (const VSPACE_LAYER_IMPL *r = vemo::vspace::Names(); r->type != 0; r++) {
        if (r->szName && name == r->szName) {
            row = r;
            break;
        }
    }
    // Names outside the layer table, such as SPACE and REFERENCE, get -1.
    item->type = row ? row->type : -1;
    return item;
}

}  // namespace

// Adds to *ppHash without clearing it, so a caller reusing a hash must clear it first. After a
// failure the hash may hold the items read so far, while *ppItems is not written.
extern "C" int virtual_space_layer_entry_parse(const char *szEntry, SzHash **ppHash, VSPACE_LAYER_ITEM **ppItems)
{
    if (!VEMO_ARG_OK(NULL != szEntry && (NULL == ppHash || NULL != *ppHash), 0)) return -1;
    // Declared outside the guarded body so that items already linked can still be freed when the
    // body fails midway.
    VSPACE_LAYER_ITEM *head = nullptr;
    VSPACE_LAYER_ITEM **tail = &head;
    const int ret = vemo::Guarded(-1, VEMO_HERE, [&]() -> int {
        const std::string copy = szEntry;
        size_t pos = 0;
        while (pos <= copy.size()) {
            size_t end = copy.find(',', pos);
            if (end == std::string::npos) end = copy.size();
            const std::string token = copy.substr(pos, end - pos);
            // Steps past the comma. For "a:1" the end is 3 and pos becomes 4, beyond the size,
            // which ends the loop.
            pos = end + 1;
            if (token.empty()) continue;
            // Only the first colon separates: "a:b:c" gives name "a" and value "b:c".
            const size_t colon = token.find(':');
            if (colon == std::string::npos) {
                VEMO_LOG("bad entry [%s]", token.c_str());
                return -1;
            }
            const std::string name = token.substr(0, colon);
            const std::string value = token.substr(colon + 1);
            if (ppHash && VLIBCSzHashSetValue(ppHash, name.c_str(), value.c_str()) < 0) return -1;
            VSPACE_LAYER_ITEM *item = NewItem(name, value);
            if (!item) {
                VEMO_LOG("failed to strdup entry [%s], errno=%m", token.c_str());
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
            *tail = item;
            tail = &item->next;
        }
        return 0;
    });
    // The list is built even when the caller wants only the hash; it is then freed here, as it is
    // after a failure.
    if (ret == 0 && ppItems) {
        *ppItems = head;
    } else {
        virtual_space_layer_entry_free(&head);
    }
    return ret;
}
