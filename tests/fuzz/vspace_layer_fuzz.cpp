// The layer status file: the first line of the input is the key or space
// path asked for (and the value looked up), the rest is the file; the rest
// is also parsed as one entry and written back as text.
#include <stdlib.h>

#include "fuzz_kit.h"
#include "vemo_vspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string query = in.Line();
    const std::string rest(in.Rest());
    vemo::fuzz::WriteInput(VSPACE_LAYER_STATUS_FILE, rest);

    for (int byKey = 0; byKey < 2; byKey++) {
        const VSPACE_LAYER_QUERY q{byKey ? query.c_str() : nullptr, byKey ? nullptr : query.c_str()};
        SzHash *hash = VLIBCSzHashAlloc(0);
        VSPACE_LAYER_ITEM *items = nullptr;
        if (virtual_space_layer_get(VSPACE_LAYER_STATUS_FILE, &q, &hash, &items) == 0) {
            free(virtual_space_layer_entry_tostr(hash));
            virtual_space_layer_entry_free(&items);
        }
        VLIBCSzHashFree(hash);
    }
    char buf[128];
    for (int type : {VSPACE_LAYER_HA, VSPACE_LAYER_SNAPSHOT_ORG, VSPACE_LAYER_FCACHE}) {
        const VSPACE_LAYER_PATH_QUERY byRef{query.c_str(), nullptr};
        virtual_space_layer_path_get(type, &byRef, buf, sizeof buf);
        const VSPACE_LAYER_PATH_QUERY bySpace{nullptr, query.c_str()};
        virtual_space_layer_path_get(type, &bySpace, buf, sizeof buf);
    }
    virtual_space_layer_spacepath_get(query.c_str(), buf, sizeof buf);

    SzHash *hash = VLIBCSzHashAlloc(0);
    VSPACE_LAYER_ITEM *items = nullptr;
    if (virtual_space_layer_entry_parse(rest.c_str(), &hash, &items) == 0) virtual_space_layer_entry_free(&items);
    free(virtual_space_layer_entry_tostr(hash));
    VLIBCSzHashFree(hash);
    return 0;
}
