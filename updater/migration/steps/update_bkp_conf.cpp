// UpdateBkpConf: renames the list of backed-up shares (bkp_shares) of every
// backup task into a list of folders (bkp_folders).
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// Rewrites each section of a backup file so that bkp_folders replaces bkp_shares. A section is
// loaded into a hash, changed there and written back whole, and the hash is cleared before the
// next one. The entry point takes the local, network and S3 files in that order and stops at the
// first failure. Sections converted before a failure stay converted, and a repeated run passes
// over them.
int UpdateBkpSharesToFolders(const char *szFile)
{
    // A backup type that was never configured has no file, which is a success.
    if (!VLIBCFileExist(szFile)) return 0;
    vemo::migrate::HashHolder hash(1024);
    vemo::migrate::ListHolder list(1024);
    if (!hash.p || !list.p) {
        VEMO_LOG("Out of memory");
        return -1;
    }
    if (VLIBCFileEnumSection(szFile, &list.p) <= 0) return 0;
    for (int i = 0; i < list.p->nItem; i++) {
        const char *szSection = VLIBCSzListGet(list.p, i);
        VLIBCFileGetSection(szFile, szSection, &hash.p);
        // If bkp_folders exists already, its value is kept and only a leftover bkp_shares is
        // dropped. A section with neither key is an error and ends the file.
        if (!VLIBCSzHashGetValue(hash.p, "bkp_folders")) {
            const char *szShares = VLIBCSzHashGetValue(hash.p, "bkp_shares");
            if (!szShares) {
                VEMO_LOG("Fail to convert bkp_share to bkp_folder in %s", szFile);
                return -1;
            }
            std::string folders;
            if (*szShares) {
                // Each share name becomes an absolute folder, and colons replace the commas:
                // "photo,video" gives "/photo:/video". An empty list stays empty instead of
                // turning into "/".
                folders = "/";
                for (const char *p = szShares; *p; p++) {
                    if (*p == ',') folders += ":/";
                    else folders += *p;
                }
            }
            // Checked before the hash is changed, so a list that grew too long leaves its section
            // in the file untouched.
            if (folders.size() > 4093) {
                VEMO_LOG("Fail to convert bkp_share to bkp_folder in %s", szFile);
                return -1;
            }
            VLIBCSzHashSetValue(&hash.p, "bkp_folders", folders.c_str());
        } else if (!VLIBCSzHashGetValue(hash.p, "bkp_shares")) {
            // Converted already: nothing to rewrite.
            VLIBCSzHashClear(hash.p);
            continue;
        }
        VLIBCSzHashRemoveKey(hash.p, "bkp_shares");
        VLIBCFileSetSection(szFile, szSection, szSection, hash.p, "\t%s=\"%s\"\n");
        // The same hash serves all sections. Without this, keys of one section could be found in,
        // and written to, the next.
        VLIBCSzHashClear(hash.p);
    }
    return 0;
}

}  // namespace

extern "C" int UpdateBkpConf(void)
try {
    const struct {
        const char *szFile;
        const char *szWhat;
    } files[] = {
        {"/etc/vemolocalbkp.conf", "UpdateLocalBkpConf"},
        {"/etc/vemonetbkp.conf", "UpdateNetBkpConf"},
        {"/etc/vemonetbkps3.conf", "UpdateS3BkpConf"},
    };
    for (const auto &f : files) {
        if (UpdateBkpSharesToFolders(f.szFile) < 0) {
            VEMO_LOG("Failed to %s", f.szWhat);
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
