// VEMOShareMapSet: records the smb.conf section of an external share in the
// share map, so that its settings come back with its disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_ebox.h"
#include "vemo_share.h"
#include "vemo_share_map.h"
#include "vlibc_file.h"

namespace {

// Copies a share's smb.conf section into the map, under the share's name or, if a GUID is known,
// under the GUID with a small name section that points to it. ShareMapSetFrom decides whether the
// share needs an entry, finds the GUID, then adds or replaces sections through AddSection and
// SetSection. After a rename smb.conf must already hold the new name, since the section is read
// under it, while the map is searched under the old name or the GUID.
constexpr const char *kMap = VEMO_SHARE_MAP_PATH;
constexpr const char *kPairFormat = "\t%s=%s\n";

// Owns its table: p is handed out by address so that a call can replace it, and the destructor
// frees what it then holds. A copy would free the same table twice.
struct Hash {
    SzHash *p = VLIBCSzHashAlloc(1024);
    ~Hash() { VLIBCSzHashFree(p); }
};

bool StartsWith(const char *sz, const char *prefix) { return std::strncmp(sz, prefix, std::strlen(prefix)) == 0; }

bool CreateMap()
{
    struct stat st;
    // A symbolic link is not accepted as the map: it is removed and a regular file made.
    if (vemo::EntryStat(kMap, &st) == 0 && !S_ISLNK(st.st_mode)) return true;
    // A dangling entry of that name goes first.
    vemo::EntryRemove(kMap);
    vemo::UniqueFd fd = vemo::EntryOpen(kMap, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (!fd.valid()) {
        VEMO_LOG("Failed to create /usr/vemo/etc/share_right.map, errno=%m");
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    // The umask can cut the mode given at creation: 0644 under 077 becomes 0600.
    fchmod(fd.get(), 0644);
    return true;
}

bool AddSection(const char *szSection, const SzHash *pHash)
{
    int ret = VLIBCFileAddSection(kMap, szSection, pHash, kPairFormat);
    if (ret < 0) {
        VEMO_LOG("Failed to add section on /usr/vemo/etc/share_right.map:[%s], ret=%d, vemoerr=0x%04X", szSection, ret,
                 VLIBCErrorStateCode());
        return false;
    }
    return true;
}

bool SetSection(const char *szSection, const char *szNewName, const SzHash *pHash)
{
    int ret = VLIBCFileSetSection(kMap, szSection, szNewName, pHash, kPairFormat);
    // A section that is not there yet is added under its final name.
    if (0 == ret) return AddSection(szNewName ? szNewName : szSection, pHash);
    if (ret < 0) {
        VEMO_LOG("Failed to set section on %s:[%s], ret=%d, vemoerr=0x%04X", kMap, szSection, ret,
                 VLIBCErrorStateCode());
        return false;
    }
    return true;
}

// Whether a share of that path (NULL: none) and section name has its
// settings in the map.
bool External(const char *szPath, const char *szSection)
{
    const int nameClass = VEMOShareNameClassGet(szSection);
    // A negative class is ruled out before the mask test, as -1 has every bit set. Where
    // ebox_is_supported is positive, every share counts as external.
    return (szPath && (StartsWith(szPath, "/volumeUSB") || StartsWith(szPath, "/volumeSATA"))) ||
           (nameClass > 0 && (nameClass & (VEMO_SHARE_NAME_ESATA | VEMO_SHARE_NAME_EXTERNAL))) ||
           ebox_is_supported() > 0;
}

}  // namespace

namespace vemo {

int ShareMapSetFrom(const char *szName, const VEMOSHARE *pShare, const char *szGuid, const SmbConfSections *pConf,
                    bool rendered)
{
    if (!VEMO_ARG_OK(NULL != szName, 0)) return -1;
    // Set only for a rename. The comparison is case-sensitive, so "Photo" to "photo" is one.
    const char *szNewName =
        (pShare && pShare->szName && std::strcmp(pShare->szName, szName) != 0) ? pShare->szName : nullptr;
    const bool indexed = pShare && (pShare->status & VEMO_SHARE_STATUS_MEDIAINDEX);
    const char *szSection = szNewName ? szNewName : szName;
    // The section's path is the record's: a share that needs no entry is
    // known without reading smb.conf.
    if (rendered && pShare && pShare->szPath && pShare->szPath[0] && !External(pShare->szPath, szSection)) return 0;
    Hash share, existing, nameSection;
    if (!share.p || !existing.p || !nameSection.p) {
        VEMO_LOG("Failed to allocate hash, errno=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    int n = pConf ? pConf->Get(szSection, &share.p) : VLIBCFileGetSection(VEMO_SHARE_SMB_CONF, szSection, &share.p);
    // A missing section and a failed read both end as VLIBERR_NOT_FOUND.
    if (n <= 0) {
        VEMO_LOG("Failed to get %s from /usr/vemo/etc/smb.conf, ret=%d, errno=0x%04X", szSection, n,
                 VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    // VEMOShareMapGet takes the share's name from this key; a section named by a GUID does not
    // show it otherwise.
    if (VLIBCSzHashSetValue(&share.p, "display name", szSection) < 0) return -1;

    const char *szPath = VLIBCSzHashGetValue(share.p, "path");
    const bool external = External(szPath, szSection);
    // Only a section that has a path can be left out here; one without a path goes on to be
    // stored.
    if (szPath && !external) return 0;
    if (!CreateMap()) return -1;

    std::string guid = szGuid ? szGuid : "";
    if (guid.empty() && external) {
        if (VLIBCFileGetSection(kMap, szName, &nameSection.p) > 0) {
            const char *szStored = VLIBCSzHashGetValue(nameSection.p, "guid");
            if (szStored) guid = szStored;
        }
        // The GUID is already copied into the string, so the table can be emptied. From here on it
        // holds at most the guid pair.
        VLIBCSzHashClear(nameSection.p);
    }
    if (!guid.empty() && VLIBCSzHashSetValue(&nameSection.p, "guid", guid.c_str()) < 0) return -1;
    const char *szKey = guid.empty() ? szName : guid.c_str();

    n = VLIBCFileGetSection(kMap, szKey, &existing.p);
    if (n < 0) {
        VEMO_LOG("Failed to get section[%s] from /usr/vemo/etc/share_right.map, vemoerr=0x%04X", szKey,
                 VLIBCErrorStateCode());
        return -1;
    }
    if (0 == n) {
        // For share "usb" with GUID "g1", [g1] gets the settings and [usb] only guid=g1.
        if (!AddSection(guid.empty() ? szSection : guid.c_str(), share.p)) return -1;
        if (!guid.empty() && guid != szSection) {
            // An older section of that name goes first, so that the name is not there twice.
            VLIBCFileRemoveSection(kMap, szSection);
            if (!AddSection(szSection, nameSection.p)) return -1;
        }
        return 0;
    }
    // The table read from smb.conf replaces the old section, so an earlier "indexed" mark has to
    // be carried over.
    const char *szIndexed = VLIBCSzHashGetValue(existing.p, "indexed");
    if (indexed || (szIndexed && std::strcmp(szIndexed, "yes") == 0))
        if (VLIBCSzHashSetValue(&share.p, "indexed", "yes") < 0) return -1;
    if (szNewName) VLIBCFileRemoveSection(kMap, szNewName);
    if (!guid.empty() && guid != szName) {
        // Renaming "usb" to "disk" with GUID "g1" rewrites [g1] with display name "disk", then
        // turns [usb] into [disk] with guid=g1.
        if (!SetSection(guid.c_str(), nullptr, share.p)) return -1;
        if (!SetSection(szName, szNewName, nameSection.p)) return -1;
    } else {
        if (!SetSection(szName, szNewName, share.p)) return -1;
    }
    return 0;
}

}  // namespace vemo

extern "C" int VEMOShareMapSet(const char *szName, const VEMOSHARE *pShare, const char *szGuid)
try {
    // With no sections passed in, smb.conf is read afresh, and the early exit for a rendered
    // section is off.
    return vemo::ShareMapSetFrom(szName, pShare, szGuid, nullptr, false);
}
VEMO_GUARD_END(-1)
