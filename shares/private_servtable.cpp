// The built-in service table.
#include "shares/vemo_servtable.h"

#include <string.h>
#include <strings.h>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_volume_path.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo::servtable {

namespace {

// Keeps the built-in services in one writable table indexed by id and answers questions about
// their support, folders, volume kinds and file systems. Row hands out pointers into that table,
// so changes made through them or by ApplyUsbVolumeChange show in later reads.
constexpr int kUsbVolumeKinds = VOLUME_TYPE_USB;
// FsExcluded reads this as one bit per file system type. Bit 3 is clear, so type 3 gives 0x1F7 & 8
// = 0 and passes, while type 2 gives 4 and is excluded.
constexpr int kAllButExt4 = 0x1F7;

// The empty row 0 lets an id be the index, so rows must stay in id order.
VEMO_SERVICE_SETTING gTable[SERV_SHARE_ID_MAX + 1] = {
    {},
    {1, 0, "web", "/var/services/web", "", "", "", 0, 1, 1, 1, 0, 0},
    {2, 0, "photo", "/var/services/photo", "", "", "", 0, 1, 1, 1, 0, 0},
    {3, 0, "NetBackup", "/var/services/NetBackup", "", "", "", 0, 1, 1, 1, 0, 0},
    {4, 0, "download", "/var/services/download", "", "", "", 0, 0, 1, 13, 0, 0},
    {5, 0, "video", "/var/services/video", "", "", "", 0, 1, 1, 1, 0, 0},
    {6, 0, "music", "/var/services/music", "", "", "", 0, 1, 1, 1, 0, 0},
    {7, 0, "mysql", "/var/services/mysql", "", "", "", 0, 2, 1, 1, 0, 0},
    {8, 0, "spool", "/var/services/printer", "", "", "", 1, 0, 0, 1, 0, 0},
    {9, 0, "surveillance", "/var/services/surveillance", "", "", "", 0, 1, 1, 1, 0, 0},
    {10, 0, "homes", "/var/services/homes", "", "", "", 1, 1, 0, 1, 0, 0},
    {11, 0, "pgsql", "/var/services/pgsql", "", "", "", 1, 2, 1, 1, 0, 0},
};

struct ShareNameId {
    const char *szName;
    int id;
};
// A share name can differ from the table's szName: id 8 is spool there and printer here.
constexpr ShareNameId kShareNames[] = {
    {"web", 1},   {"photo", 2},   {"NetBackup", 3},    {"download", 4}, {"video", 5},  {"music", 6},
    {"mysql", 7}, {"printer", 8}, {"surveillance", 9}, {"homes", 10},   {"pgsql", 11},
};

}  // namespace

VEMO_SERVICE_SETTING *Row(int id)
{
    if (id < 1 || id > SERV_SHARE_ID_MAX) return nullptr;
    return &gTable[id];
}

// Does nothing without support_usb_volume. The pgsql row keeps its volume kinds but gets the file
// system mask like the others.
void ApplyUsbVolumeChange()
{
    if (!VLIBCConfSupportCheck("support_usb_volume")) return;
    for (int id = 1; id <= SERV_SHARE_ID_MAX; ++id) {
        if (id != SERV_SHARE_ID_PGSQL) gTable[id].volTypes = kUsbVolumeKinds;
        gTable[id].excludedFs = kAllButExt4;
    }
}

// One key set to yes, in any letter case, is enough. Ids with an empty key row, such as 8, 10 and
// 11, give false.
bool SupportTest(int id)
{
    static const char *const kKeys[SERV_SHARE_ID_MAX + 1][4] = {
        {},
        {"supportweb"},
        {"supportphoto", "supportmediaservice"},
        {"netbkp"},
        {"support_download"},
        {"supportmediaservice"},
        {"supportmediaservice", "support_audio", "supportitunes"},
        {"supportmysql"},
        {},
        {"supportsurveillance"},
        {},
        {},
    };
    if (id < 1 || id > SERV_SHARE_ID_MAX) return false;
    for (const char *szKey : kKeys[id]) {
        if (!szKey) break;
        char szValue[8] = "";
        if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, szKey, szValue, sizeof szValue, 0) > 0 &&
            strcasecmp(szValue, "yes") == 0)
            return true;
    }
    return false;
}

int IdOfShareName(const char *szName)
{
    if (!szName) return 0;
    for (const auto &e : kShareNames)
        if (strcmp(e.szName, szName) == 0) return e.id;
    return 0;
}

std::string DirName(const VEMO_SERVICE_SETTING &row)
{
    switch (row.kind) {
    case SERVICE_DIR_SHARE: {
        VEMOSHARE *pShare = nullptr;
        std::string name = row.szName;
        // An existing share's own record decides the name; otherwise the table's name stands.
        if (VEMOShareGet(row.szName, &pShare) == 0 && pShare) name = pShare->szName;
        VEMOShareFree(pShare);
        return name;
    }
    case SERVICE_DIR_HIDDEN:
        return std::string("@") + row.szName;
    case SERVICE_DIR_DATABASE:
        return std::string("@database/") + row.szName;
    default:
        return std::string();
    }
}

// An empty mask lets even unknown types pass; with any other mask, a type outside 0 to 6 is
// excluded.
bool FsExcluded(int mask, int fsType)
{
    if (mask == 0) return false;
    if (fsType < 0 || fsType > 6) return true;
    return (mask & (1 << fsType)) != 0;
}

int VolTypes(const VEMO_SERVICE_SETTING &row) { return row.volTypes == 0 ? VOLUME_TYPE_INTERNAL : row.volTypes; }

// Cuts text that does not fit but still terminates it, and returns false then: "music" into 4
// bytes leaves "mus".
bool Copy(char *szBuf, size_t cb, const std::string &text)
{
    if (!szBuf || cb == 0) return false;
    size_t n = text.size() < cb - 1 ? text.size() : cb - 1;
    memcpy(szBuf, text.data(), n);
    szBuf[n] = '\0';
    return n == text.size();
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
std::string Parent(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace vemo::servtable
