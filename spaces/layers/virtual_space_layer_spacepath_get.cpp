// virtual_space_layer_spacepath_get: the space of a line holding a value (a
// layer device, say), from the layer status file.
#include <string.h>

#include <string>

#include "vemo_vspace_table.h"

// Scans the status file for the first line in which some item has exactly the given value and
// copies out that line's SPACE. Any item counts, SPACE included, so a recorded space path finds
// itself.
extern "C" int virtual_space_layer_spacepath_get(const char *szValue, char *szBuf, size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != szValue && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    int result = -1;
    int code = VLIBERR_NO_DEVICE;
    const int read = vemo::vspace::ForEachEntry([&](const std::string &entry) {
        VSPACE_LAYER_ITEM *items = nullptr;
        // A line that cannot be parsed is logged and skipped, so it does not hide a match further
        // down.
        if (virtual_space_layer_entry_parse(entry.c_str(), nullptr, &items) != 0) {
            VEMO_LOG_ERRSTATE("failed to parse config entry: [%s] ", entry.c_str());
            return true;
        }
        const char *space = nullptr;
        bool match = false;
        for (const VSPACE_LAYER_ITEM *it = items; it; it = it->next) {
            if (!space && strcmp(it->szName, VSPACE_ITEM_SPACE) == 0) space = it->szValue;
            if (strcmp(it->szValue, szValue) == 0) match = true;
        }
        bool more = true;
        // A match in a line without a SPACE item does not end the search.
        if (match && space) {
            if (vemo::vspace::CopyOut(space, szBuf, cbBuf)) {
                result = 0;
            } else {
                code = VLIBERR_BUFFER_TOO_SMALL;
            }
            more = false;
        }
        // Freed only after the copy, because space points into one of these items.
        virtual_space_layer_entry_free(&items);
        return more;
    });
    if (read != 0) return -1;
    if (result != 0) VEMO_SET_ERR(code);
    return result;
}
