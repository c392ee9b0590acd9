// ShareAllocFromConf: a share record from the pairs of an smb.conf share
// section, its user lists normalised against the user and group caches.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_conf.h"
#include "vemo_valid_user.h"
#include "vlibc_unicode.h"

namespace {

const char *Value(const SzHash *pHash, const char *szKey) { return VLIBCSzHashGetValue(pHash, szKey); }

bool IsYes(const SzHash *pHash, const char *szKey)
{
    const char *sz = Value(pHash, szKey);
    return sz && std::strcmp(sz, "yes") == 0;
}

std::string_view Trimmed(std::string_view s)
{
    const char *blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Calls fn for every trimmed, non-empty item of a comma-separated list
// until it answers true; true when one did.
template <typename Fn>
bool AnyItem(std::string_view list, Fn fn)
{
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view item = Trimmed(list.substr(at, comma - at));
        if (!item.empty() && fn(item)) return true;
        at = comma + 1;
    }
    return false;
}

bool IsNobody(std::string_view item) { return item.size() == 6 && strncasecmp(item.data(), "nobody", 6) == 0; }

// A list of nothing but "nobody" and empty items normalises to the empty
// list without a look into the caches.
bool OnlyNobody(const char *szList)
{
    return !AnyItem(szList, [](std::string_view item) { return !IsNobody(item); });
}

// The list as written: items trimmed, empty items and "nobody" dropped.
std::string AsWritten(const char *szList)
{
    std::string out;
    AnyItem(szList, [&](std::string_view item) {
        if (!IsNobody(item)) {
            if (!out.empty()) out += ',';
            out += item;
        }
        return false;
    });
    return out;
}

// "@users" as a whole item of the list.
bool HoldsAllUsers(const std::string &list)
{
    return AnyItem(list, [](std::string_view item) { return item == "@users"; });
}

// VEMOUserGetValidUserList2 for a list without domain names, against the
// open caches: "nobody" and repeats dropped (compared upper-cased), each
// name that exists in its stored spelling, groups with their '@'. The
// general call also asks the Samba settings whether domain names count,
// which for a list of local names changes nothing, but costs a read of
// smb.conf per list: too much for a build of thousands of sections.
int LocalValidUserList(const char *szList, vemo::ShareCaches &caches, std::string &out)
{
    constexpr int kNameCap = 493;
    std::set<std::string> seen;
    char upper[kNameCap], spelling[kNameCap];
    std::string_view list(szList);
    out.clear();
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string name(list.substr(at, comma - at));
        at = comma + 1;
        if (strcasecmp(name.c_str(), "nobody") == 0) continue;
        int len = VLIBCUnicodeUTF8StrUpper(name.c_str(), upper, kNameCap);
        if (len < 0 || len >= kNameCap) {
            if (len >= 0) VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        if (!seen.insert(std::string(upper, static_cast<size_t>(len))).second) continue;
        std::string kept;
        if ('@' == name[0]) {
            if (group_db_check_exists(caches.groups, upper + 1, static_cast<size_t>(len) - 1, spelling,
                                      sizeof spelling) == 1)
                kept = std::string("@") + spelling;
        } else if (user_db_check_exists(caches.users, upper, static_cast<size_t>(len), spelling, sizeof spelling) ==
                   1) {
            kept = spelling;
        }
        if (kept.empty()) continue;
        if (!out.empty()) out += ',';
        out += kept;
    }
    return 0;
}

}  // namespace

namespace vemo {

ShareCaches::~ShareCaches()
{
    group_db_close(groups);
    user_db_close(users);
}

bool ShareCaches::Open()
{
    if (!groups) groups = group_db_open();
    if (groups && !users) users = user_db_open();
    if (groups && users) return true;
    VEMO_SET_ERR(VLIBERR_OPEN);
    return false;
}

VEMOSHARE *ShareAllocFromConfWith(const char *szName, const SzHash *pHash, ShareCaches &caches, bool *pSectionFault)
{
    *pSectionFault = false;
    if (!VEMO_ARG_OK(NULL != szName && NULL != pHash && 0 < pHash->nItems, 0)) {
        *pSectionFault = true;
        return nullptr;
    }
    if (!caches.Open()) return nullptr;
    const char *szComment = Value(pHash, "comment");
    const char *szPath = Value(pHash, "path");
    const char *lists[3] = {Value(pHash, "invalid users"), Value(pHash, "write list"), Value(pHash, "read list")};
    if (const char *szForbidden = Value(pHash, "forbidden")) lists[0] = szForbidden;

    // Expanded in the order no-access, read-write, read-only.
    std::string expanded[3];
    for (int i = 0; i < 3; ++i) {
        if (lists[i] && OnlyNobody(lists[i])) continue;
        int ret = -1;
        if (!lists[i]) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        } else if (!std::strchr(lists[i], '\\')) {
            ret = LocalValidUserList(lists[i], caches, expanded[i]);
        } else {
            char *szOut = nullptr;
            size_t cbOut = 0;
            ret = VEMOUserGetValidUserList2(lists[i], &szOut, &cbOut, caches.groups, caches.users);
            if (ret == 0 && szOut) expanded[i] = szOut;
            std::free(szOut);
        }
        if (ret != 0) expanded[i].clear();
        if (ret == 0) continue;
        if (VLIBCErrorStateCode() == VLIBERR_OUT_OF_MEMORY) return nullptr;
        VEMO_LOG_PRI(LOG_NOTICE, "VEMOUserGetValidUserList2 error. sz[%d]=[%s]", i, lists[i] ? lists[i] : "NULL");
        // Never widen access: a refused list that cannot be checked stays as written.
        if (0 == i && lists[i]) expanded[i] = AsWritten(lists[i]);
    }

    VEMOSHARE t{};
    t.fType = 0;
    static const int kTypeOfList[3] = {VEMO_SHARE_FTYPE_NONE, VEMO_SHARE_FTYPE_RW, VEMO_SHARE_FTYPE_RO};
    for (int i = 0; i < 3 && 0 == t.fType; ++i)
        if (HoldsAllUsers(expanded[i])) t.fType = kTypeOfList[i];
    if (0 == t.fType) {
        const char *szGuest = Value(pHash, "guest ok");
        const char *szWriteable = Value(pHash, "writeable");
        t.fType = (szGuest && szWriteable) ? ShareFTypeGetFromConf(szGuest, szWriteable) : -1;
        if (t.fType < 0) {
            VEMO_LOG("errno=%d unknown error!! guest ok = %s, writeable = %s", VLIBCErrorStateCode(),
                     szGuest ? szGuest : "NULL", szWriteable ? szWriteable : "NULL");
            t.fType = VEMO_SHARE_FTYPE_RO;
        }
    }
    const char *szBrowse = Value(pHash, "browseable");
    t.fBrowseable = (szBrowse && std::strcmp(szBrowse, "no") == 0) ? 0 : 1;
    t.status = VEMOShareNameStatusGet(szName);
    t.lenEncKey = 32;
    const char *szEnc = Value(pHash, "encryption");
    if (!(t.status & VEMO_SHARE_STATUS_SERVICE) && szEnc) {
        static const struct {
            const char *value;
            int status, browseable;
        } kEncryption[] = {{"yes", 0x2, 1}, {"hide", 0x2, 0}, {"show", 0x3, 1}, {"no", 0x3, 0}};
        for (const auto &e : kEncryption)
            if (std::strcmp(szEnc, e.value) == 0) {
                t.status |= e.status;
                t.fBrowseable = e.browseable;
            }
        if (IsYes(pHash, "autodecrypt")) t.status |= VEMO_SHARE_STATUS_AUTODECRYPT;
        const char *szLen = Value(pHash, "lenEncKey");
        if (szLen && std::strcmp(szLen, "16") == 0) t.lenEncKey = 16;
    }
    static const struct {
        const char *key;
        int bit;
    } kStatusKeys[] = {{"fileindex", VEMO_SHARE_STATUS_FILEINDEX},
                       {"mediaindex", VEMO_SHARE_STATUS_MEDIAINDEX},
                       {"edit vemoacl", VEMO_SHARE_STATUS_EDIT_ACL},
                       {"enable recycle bin", VEMO_SHARE_STATUS_RECYCLE_BIN},
                       {"recycle bin admin only", VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN},
                       {"hide unreadable", VEMO_SHARE_STATUS_HIDE_UNREADABLE}},
      kFtpKeys[] = {{"ftp disable list", VEMO_SHARE_FTP_NO_LIST},
                    {"ftp disable modify", VEMO_SHARE_FTP_NO_MODIFY},
                    {"ftp disable download", VEMO_SHARE_FTP_NO_DOWNLOAD}};
    for (const auto &k : kStatusKeys)
        if (IsYes(pHash, k.key)) t.status |= k.bit;
    for (const auto &k : kFtpKeys)
        if (IsYes(pHash, k.key)) t.ftpFlags |= k.bit;

    t.szName = const_cast<char *>(szName);
    t.szComment = const_cast<char *>(szComment);
    t.szPath = const_cast<char *>(szPath);
    t.szNoAccessList = expanded[0].data();
    t.szRWList = expanded[1].data();
    t.szROList = expanded[2].data();
    VEMOSHARE *pShare = VEMOShareAlloc(&t);
    if (!pShare) *pSectionFault = VLIBCErrorStateCode() != VLIBERR_OUT_OF_MEMORY;
    return pShare;
}

}  // namespace vemo

extern "C" VEMOSHARE *ShareAllocFromConf(const char *szName, const SzHash *pHash)
try {
    vemo::ShareCaches caches;
    bool sectionFault = false;
    return vemo::ShareAllocFromConfWith(szName, pHash, caches, &sectionFault);
}
VEMO_GUARD_END(nullptr)
