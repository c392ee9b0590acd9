// UpdateDDNSPasswdCrypt: stores the password of every DDNS account in the
// scrambled form (old builds kept them in the clear).
//
// A stored password cannot show whether it is scrambled already (a clear
// one may read as a scrambled text), so the file is converted once, whole,
// and the done record says so: every password of a file not yet recorded
// is scrambled. The passwords are converted in a private copy that
// replaces the file in one rewrite, so a power cut leaves either the old
// file or the converted one, never a mix.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_ddns.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

namespace {

// The done record of /etc/ddns.conf: "yes" when every password was
// scrambled, "failed" when some could not be and were left as they were.
constexpr char kRecord[] = "ddns_passwd_crypt";
constexpr char kFailed[] = "failed";

struct ListFree {
    void operator()(VEMO_DDNS_SECTION *p) const { VEMODDNSSectionListFree(p); }
};

// Writes the whole file `from` as the rewrite's new text.
int CopyFrom(const char *from, vemo::RewriteStreams &s)
{
    vemo::UniqueFile in(fopen(from, "re"));
    if (!in) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return vemo::REWRITE_FAIL;
    }
    std::string line;
    while (vemo::ReadLine(in.get(), line))
        if (!s.Write(line)) return vemo::REWRITE_FAIL;
    if (ferror(in.get())) {
        VEMO_SET_ERR(VLIBERR_READ);
        return vemo::REWRITE_FAIL;
    }
    return vemo::REWRITE_COMMIT;
}

// A private copy of the file beside it, removed with the holder.
struct WorkCopy {
    std::string path = std::string(VEMO_DDNS_CONF) + ".XXXXXX";
    bool made = false;
    ~WorkCopy()
    {
        if (made) unlink(path.c_str());
    }
    bool Make()
    {
        vemo::UniqueFd fd(mkostemp(path.data(), O_CLOEXEC));
        if (!fd.valid()) return false;
        made = true;
        return vemo::RewriteFile(path.c_str(), [](vemo::RewriteStreams &s) { return CopyFrom(VEMO_DDNS_CONF, s); }) ==
               1;
    }
};

// Scrambles every password of the sections in the copy. False when one
// could not be converted (it stays as it was); `changed` tells whether any
// was.
bool ScrambleAll(const char *szCopy, const VEMO_DDNS_SECTION *list, bool &changed)
{
    bool ok = true;
    for (const VEMO_DDNS_SECTION *s = list; s; s = s->pNext) {
        char szPasswd[173] = {};
        if (VLIBCFileGetSectionValue(szCopy, s->szName, "passwd", szPasswd, sizeof szPasswd) < 0) {
            if (VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL) {
                VEMO_LOG(MIGRATE_LOG_CANNOT_CONVERT, "passwd", s->szName);
                ok = false;
            }
            continue;  // no password in this account
        }
        std::string scrambled;
        if (!vemo::migrate::ScrambleClear(szPasswd, "passwd", s->szName, scrambled, VEMO_HERE)) {
            ok = false;
            continue;
        }
        if (VLIBCFileSetSectionValue(szCopy, s->szName, "passwd", scrambled.c_str(), "\t%s=%s\n") < 0) {
            VEMO_LOG_ERRSTATE("Failed to set section value [%s] from %s in %s", "passwd", s->szName, VEMO_DDNS_CONF);
            ok = false;
            continue;
        }
        changed = true;
    }
    return ok;
}

}  // namespace

extern "C" int UpdateDDNSPasswdCrypt(void)
try {
    std::string state;
    if (!vemo::migrate::DoneValue(kRecord, state)) return -1;
    if (state == "yes") return 0;
    if (state == kFailed) return -1;  // converted; what could not be is still as it was
    VEMO_DDNS_SECTION *raw = nullptr;
    if (VEMODDNSEnumSection(VEMO_DDNS_CONF, &raw) <= 0) return 0;
    std::unique_ptr<VEMO_DDNS_SECTION, ListFree> list(raw);

    WorkCopy copy;
    if (!copy.Make()) {
        VEMO_LOG_ERRSTATE("Failed to copy %s to %s", VEMO_DDNS_CONF, copy.path.c_str());
        return -1;
    }
    bool changed = false;
    const bool ok = ScrambleAll(copy.path.c_str(), list.get(), changed);
    if (changed && vemo::RewriteFile(VEMO_DDNS_CONF,
                                     [&](vemo::RewriteStreams &s) { return CopyFrom(copy.path.c_str(), s); }) != 1) {
        VEMO_LOG_ERRSTATE("Failed to write %s", VEMO_DDNS_CONF);
        return -1;  // the file is as it was: the next run converts it
    }
    if (!vemo::migrate::RecordDone(kRecord, ok ? "yes" : kFailed)) return -1;
    return ok ? 0 : -1;
}
VEMO_GUARD_END(-1)
