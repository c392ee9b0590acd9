// UpdateDDNSPasswdCrypt: stores the password of every DDNS account in the
// scrambled form (old builds kept them in the clear).
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_ddns.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

namespace {

struct ListFree {
    void operator()(VEMO_DDNS_SECTION *p) const { VEMODDNSSectionListFree(p); }
};

}  // namespace

extern "C" int UpdateDDNSPasswdCrypt(void)
{
    return vemo::Guarded(-1, [] {
        VEMO_DDNS_SECTION *raw = nullptr;
        if (VEMODDNSEnumSection(VEMO_DDNS_CONF, &raw) <= 0) return 0;
        std::unique_ptr<VEMO_DDNS_SECTION, ListFree> list(raw);
        int result = 0;
        for (const VEMO_DDNS_SECTION *s = list.get(); s; s = s->pNext) {
            char szPasswd[173] = {};
            if (VLIBCFileGetSectionValue(VEMO_DDNS_CONF, s->szName, "passwd", szPasswd, sizeof szPasswd) < 0) {
                if (VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL) {
                    VEMO_LOG(MIGRATE_LOG_CANNOT_CONVERT, "passwd", s->szName);
                    result = -1;
                }
                continue;  // no password in this account
            }
            // A second run of the same upgrade finds it done.
            if (vemo::migrate::LooksScrambled(szPasswd)) continue;
            std::string scrambled;
            if (!vemo::migrate::ScrambleClear(szPasswd, "passwd", s->szName, scrambled, VEMO_HERE)) {
                result = -1;
                continue;
            }
            if (VLIBCFileSetSectionValue(VEMO_DDNS_CONF, s->szName, "passwd", scrambled.c_str(), "\t%s=%s\n") < 0) {
                VEMO_LOG("Failed to set section value [%s] from %s in %s" VEMO_ERR_FMT, "passwd", s->szName,
                         VEMO_DDNS_CONF, VEMO_ERR_ARGS);
                result = -1;
            }
        }
        return result;
    });
}
