// The stored spelling of a name in a cache name file.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_spelling.h"

namespace vemo::accounts {

// Finds the record keyed by the upper-cased name plus its terminator, so upper[cch] must be a
// readable null, and copies out the text before the first colon; a null out asks only about
// existence.
int StoredSpelling(BdbHandle *name, const char *upper, size_t cch, char *out, size_t cbOut, int missing)
{
    std::string value;
    if (!GetText(name, std::string_view(upper, cch + 1), value)) {
        VEMO_SET_ERR(missing);
        return 0;
    }
    size_t colon = value.find(':');
    if (colon == std::string::npos) {
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return 0;
    }
    if (!out) return 1;
    // For a value starting "bob:" colon is 3, so cbOut must be at least 4.
    if (colon >= cbOut) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return 0;
    }
    memcpy(out, value.data(), colon);
    out[colon] = '\0';
    return 1;
}

}  // namespace vemo::accounts
