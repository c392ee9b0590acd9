// virtual_space_layer_entry_tostr: the entry text of a layer hash.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_vspace_table.h"

extern "C" char *virtual_space_layer_entry_tostr(const SzHash *pHash)
try {
    if (!pHash || pHash->nItems <= 0) return nullptr;
    // SPACE first, the layers bottom up, REFERENCE last; the length
    // follows from the items themselves.
    std::string text;
    auto add = [&](const char *szName, bool first) {
        const char *value = VLIBCSzHashGetValue(pHash, szName);
        if (!value) return;
        if (!first) text += ',';
        text += szName;
        text += ':';
        text += value;
    };
    add(VSPACE_ITEM_SPACE, true);
    for (const VSPACE_LAYER_IMPL *row = vemo::vspace::Names(); row->type != 0; row++) {
        if (row->szName) add(row->szName, false);
    }
    add(VSPACE_ITEM_REFERENCE, false);
    char *out = static_cast<char *>(malloc(text.size() + 1));
    if (!out) {
        VEMO_LOG("failed to malloc, err=%m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
VEMO_GUARD_END(nullptr)
