// user_smb_hash_get: a user's LM and NT hashes from the cached smbpasswd.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_user.h"
#include "vemo_user_lookup.h"

namespace {

// Reads a user's cached smbpasswd line under a PwReadLock and copies two of its fields to the
// caller. The order is lock, open, read, close, release, and lookup failures fall through to the
// close and release instead of returning early. ret starts at -1 and turns 0 only once both hashes
// are copied.
constexpr size_t kHashSize = 33;
constexpr size_t kNameCap = 492;

void CopyHash(std::string_view field, char *out)
{
    size_t n = field.size() < kHashSize - 1 ? field.size() : kHashSize - 1;
    memcpy(out, field.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" int user_smb_hash_get(const char *szUserName, char *szLM, size_t cbLM, char *szNT, size_t cbNT)
{
    if (!VEMO_ARG_OK(NULL != szUserName && NULL != szLM && NULL != szNT, 0)) return -1;
    if (!VEMO_ARG_OK(kHashSize == cbLM && kHashSize == cbNT, cbLM)) return -1;
    return vemo::Guarded(-1, [&] {
        using namespace vemo::accounts;
        std::string upper;
        if (!UpperName(szUserName, kNameCap, upper)) {
            VEMO_LOG("VLIBCUnicodeUTF8StrUpper failed, str=%s", szUserName);
            return -1;
        }
        PwReadLock lock;
        if (!lock.Take()) return -1;
        VEMO_USER_DB *db = user_db_open();
        int ret = -1;
        if (!db) {
            VEMO_SET_ERR(VLIBERR_OPEN);
        } else {
            std::string line;
            // The key counts the terminating null, hence size() + 1.
            if (!GetText(db->pSmb, std::string(upper.c_str(), upper.size() + 1), line)) {
                VEMO_SET_ERR(VLIBERR_USER_NOT_FOUND);
            } else {
                // The views in f point into line, which must stay unchanged while they are used.
                std::vector<std::string_view> f = SplitFields(line);
                if (f.size() != 7) {
                    VEMO_SET_ERR(VLIBERR_BAD_DATA);
                } else {
                    CopyHash(f[2], szLM);
                    CopyHash(f[3], szNT);
                    ret = 0;
                }
            }
            user_db_close(db);
        }
        // A failed release turns a good read into -1, though the hashes may already be in the
        // caller's buffers.
        if (!lock.Release()) ret = -1;
        return ret;
    });
}
