// nfs_exports_rewrite: rewrites an exports file for one path.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_nfs.h"
#include "network/vemo_nfsexports.h"
#include "vlibc_unicode.h"

namespace {

// True when an entry's path is the key: equal without regard to case, or,
// where that comparison cannot decide (a name that is not valid UTF-8),
// equal byte for byte.
bool SamePath(const char *szPath, const char *szKey)
{
    const int cmp = VLIBCUnicodeUTF8StrCaseCmp(szPath, szKey);
    return cmp == 0 || (cmp == -2 && strcmp(szPath, szKey) == 0);
}

int Rewrite(const char *szFile, const char *szKey, const VEMO_NFS_EXT_RULE_LIST *pRules)
{
    if (!szFile || !*szFile || !szKey) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    bool blMap = strcmp(szFile, NFS_EXPORTS_MAP_FILE) == 0;
    if (!nfs_is_volume_path(szKey) && !blMap) {
        VEMO_LOG("Bad paramters: szTarget=%s", szKey);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    bool blExists = vemo::EntryStat(szFile, &st) == 0;
    if (!blExists && errno != ENOENT) {
        VEMO_LOG("%s NOT found, errno=%s", szFile, strerror(errno));
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }

    // The new text: every other path's entries, then the new entry.
    std::string text;
    if (blExists) {
        SETEXPORTENT_FN set;
        GETEXPORTENT_FN get;
        ENDEXPORTENT_FN end;
        if (nfs_dl_open_func(&set, &get, &end) != 0) return -1;
        bool ok = true;
        std::string previous;
        bool havePrevious = false;
        set(szFile, "r");
        for (EXPORTENT *e; ok && (e = get(0, 1)) != nullptr;) {
            // A path starts a new line whenever the entry before it (kept
            // or dropped) had another path.
            bool samePath = havePrevious && previous == e->szPath;
            previous = e->szPath;
            havePrevious = true;
            if (SamePath(e->szPath, szKey)) continue;
            if (!*e->szPath) {
                // Written back, it would read as a client exported to all
                // hosts, or (quoted) hide every later entry from exportfs.
                VEMO_LOG("%s: an entry without a path, dropped", szFile);
                continue;
            }
            if (!samePath) ok = vemo::ExportsWritePath(text, e->szPath);
            if (ok) ok = vemo::ExportsWriteClient(text, *e);
        }
        end();
        nfs_dl_close_func();
        if (!ok) return -1;
    }
    if (pRules && !vemo::ExportsWriteRules(text, blMap ? szKey : pRules->szPath, pRules->pRule)) return -1;

    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    if (vemo::RewriteFileContent(szFile, text, options) != 1) {
        VEMO_LOG("failed to rename %s to %s, errno=%s", "the new exports", szFile, strerror(errno));
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int nfs_exports_rewrite(const char *szFile, const char *szKey, const VEMO_NFS_EXT_RULE_LIST *pRules)
try {
    return Rewrite(szFile, szKey, pRules);
}
VEMO_GUARD_END(-1)
