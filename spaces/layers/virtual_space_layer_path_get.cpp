// virtual_space_layer_path_get: the device of one layer of a space, from the
// layer status file.
#include <string>

#include "vemo_vspace_table.h"

// Scans the status file for the first line whose REFERENCE or SPACE equals the query and copies
// out that line's device for the wanted layer. The scan callback returns true to go on and false
// to stop, leaving its outcome in result and code.
extern "C" int virtual_space_layer_path_get(int layerType, const VSPACE_LAYER_PATH_QUERY *pQuery, char *szBuf,
                                            size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != szBuf && NULL != pQuery && 0 < cbBuf, cbBuf)) return -1;
    const VSPACE_LAYER_IMPL *row = vemo::vspace::NameOf(layerType);
    if (!row || !row->szName) {
        VEMO_LOG("Unknown vspace type: %d ", layerType);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *compared = nullptr;
    const char *wanted = nullptr;
    // The reference takes precedence; the space path is used only when no reference is given.
    if (pQuery->szReference) {
        compared = VSPACE_ITEM_REFERENCE;
        wanted = pQuery->szReference;
    } else if (pQuery->szSpacePath) {
        compared = VSPACE_ITEM_SPACE;
        wanted = pQuery->szSpacePath;
    } else {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) return -1;
    int result = -1;
    int code = VLIBERR_NO_DEVICE;  // no line matches
    const int read = vemo::vspace::ForEachEntry([&](const std::string &entry) {
        // One hash serves all lines, so it is emptied first; otherwise a device from an earlier
        // line could be taken for this one's.
        VLIBCSzHashClear(hash);
        // An unreadable entry ends the search with STEP_FAILED, even if a later line would match.
        if (virtual_space_layer_entry_parse(entry.c_str(), &hash, nullptr) != 0) {
            VEMO_LOG_ERRSTATE("failed to parse config entry: [%s] ", entry.c_str());
            code = VLIBERR_STEP_FAILED;
            return false;
        }
        const char *value = VLIBCSzHashGetValue(hash, compared);
        if (!value || std::string(value) != wanted) return true;
        // The first line of the space decides.
        const char *device = VLIBCSzHashGetValue(hash, row->szName);
        // The space is recorded but lacks this layer: NOT_FOUND, as opposed to NO_DEVICE when no
        // line matches.
        if (!device) {
            code = VLIBERR_NOT_FOUND;
        } else if (vemo::vspace::CopyOut(device, szBuf, cbBuf)) {
            result = 0;
            code = 0;
        } else {
            code = VLIBERR_BUFFER_TOO_SMALL;
        }
        return false;
    });
    VLIBCSzHashFree(hash);
    if (read != 0) return -1;
    // Set after the scan and the hash release, so the code reported is the one chosen above.
    if (result != 0) VEMO_SET_ERR(code);
    return result;
}
