// user_smb_hash_get: a user's LM and NT hashes from the cached smbpasswd.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_user.h"
#include "vemo_user_lookup.h"

namespace {

// Looks up a user's smbpasswd line by upper-cased name and copies its third and fourth fields out
// as terminated strings. The lookup runs as a callback passed to WithUserDb. The caller's buffers
// are written only after the field count is checked.
constexpr size_t kHashSize = 33;

void CopyHash(std::string_view field, char *out)
{
    // A string_view need not end in a null, so at most 32 characters are copied and a byte is kept
    // for the terminator.
    size_t n = field.size() < kHashSize - 1 ? field.size() : kHashSize - 1;
    memcpy(out, field.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" int user_smb_hash_get(const char *szUserName, char *szLM, size_t cbLM, char *szNT, size_t cbNT)
try {
    if (!VEMO_ARG_OK(NULL != szUserName && NULL != szLM && NULL != szNT, 0)) return -1;
    if (!VEMO_ARG_OK(kHashSize == cbLM && kHashSize == cbNT, cbLM)) return -1;
    using namespace vemo::accounts;
    std::string upper;
    if (!UpperUserName(szUserName, upper, VEMO_HERE)) return -1;
    return WithUserDb(VEMO_HERE, [&](VEMO_USER_DB *db) {
        std::string line;
        // The key includes the terminating null: "BOB" is looked up as 4 bytes.
        if (!GetText(db->pSmb, std::string(upper.c_str(), upper.size() + 1), line)) {
            VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
            return -1;
        }
        std::vector<std::string_view> f = SplitFields(line);
        if (f.size() != 7) {
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return -1;
        }
        CopyHash(f[2], szLM);
        CopyHash(f[3], szNT);
        return 0;
    });
}
VEMO_GUARD_END(-1)
